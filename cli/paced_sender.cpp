/*
 * Sends one image to several ports from a single loop, each port with its own engine and due time.
 * Run starts the engines, then waits for the earliest due time and ticks whichever ports have
 * reached theirs. Handle turns an engine's step into a new due time or phase, and Finish records
 * the verdict. A port goes from SENDING through PAUSING to OVER, or straight to OVER when it fails
 * or is cancelled. Ports have to be added before Run.
 */
#include "cli/paced_sender.h"

#include <algorithm>

#include "platform/stop_request.h"

void HandOverClock::Send(const std::vector<unsigned char>& message)
{
    // Read before the call, so the time spent inside Send does not shift it.
    last = SendClock::now();
    output->Send(message);
}

void HandOverClock::Close()
{
    output->Close();
}

int HandOverClock::NotTaken() const
{
    return output->NotTaken();
}

int HandOverClock::EndWatch()
{
    return output->EndWatch();
}

PacedSender::PacedSender(const Firmware& image, TransferSettings settings,
                         std::chrono::milliseconds completion_pause)
    : image_(image), settings_(settings), completion_pause_(completion_pause)
{}

void PacedSender::AddPort(const std::string& name, TransferOutput& output)
{
    auto port = std::make_unique<PortTransfer>();
    port->name = name;
    // Only the address is kept, so the output has to outlive the transfer.
    port->output.output = &output;
    port->engine.settings = settings_;
    ports.push_back(std::move(port));
}

void PacedSender::Finish(PortTransfer& port, const TransferStep& ending, SendWatcher& watcher)
{
    // Verdict and phase are set first, so the watcher is told of a port that is already over.
    port.verdict = JudgeDelivery(ending, &port.output);
    port.phase = PortTransfer::OVER;
    watcher.OnOver(port);
}

void PacedSender::Handle(PortTransfer& port, const TransferStep& step, SendWatcher& watcher)
{
    const SendClock::time_point now = SendClock::now();
    if (step.outcome == TransferOutcome::STEP_NONE) {
        // Only an engine with nothing running says nothing; never wait on it.
        Finish(port, step, watcher);
        return;
    }
    port.last = step;
    switch (step.outcome) {
    case TransferOutcome::STEP_SENT:
        port.handed_over.push_back(port.output.last);
        port.due = step.due;
        break;
    case TransferOutcome::STEP_WAITED:
        port.due = step.due;
        break;
    case TransferOutcome::STEP_FINISHED:
        port.phase = PortTransfer::PAUSING;
        // The pause has no engine step of its own; port.last keeps the finished step for Finish to
        // judge afterwards.
        port.due = now + completion_pause_;
        break;
    default:
        break;
    }
    watcher.OnStep(port, step);
    // A refusal cannot happen with a loaded image; it ends the transfer rather than wait forever.
    if (step.outcome == TransferOutcome::STEP_CANCELLED || step.outcome == TransferOutcome::STEP_FAILED ||
        step.outcome == TransferOutcome::STEP_REFUSED)
        Finish(port, step, watcher);
}

void PacedSender::CancelAll(SendWatcher& watcher)
{
    for (auto& port : ports) {
        if (port->phase == PortTransfer::SENDING) {
            port->engine.Cancel();
            // Cancelled before its trailer, or, with the trailer gone, finished.
            Handle(*port, port->engine.Tick(), watcher);
        }
        // Not an else: if the trailer had already gone, Handle has just moved the port to PAUSING,
        // and that pause is cut short in the same pass.
        if (port->phase == PortTransfer::PAUSING) {
            port->cut_short = true;
            Finish(*port, port->last, watcher);
        }
    }
}

void PacedSender::Run(StopRequest& stop, SendWatcher& watcher)
{
    for (auto& port : ports) {
        const SendClock::time_point begin = SendClock::now();
        port->due = begin;
        Handle(*port, port->engine.Start(image_, port->output), watcher);
    }
    for (;;) {
        auto next = ports.end();
        for (auto it = ports.begin(); it != ports.end(); ++it)
            if ((*it)->phase != PortTransfer::OVER && (next == ports.end() || (*it)->due < (*next)->due))
                next = it;
        if (next == ports.end())
            return;
        if (!stop.WaitUntil((*next)->due)) {
            CancelAll(watcher);
            return;
        }
        for (auto& port : ports) {
            if (port->phase == PortTransfer::OVER)
                continue;
            // Read anew for each port, since sending to an earlier one takes time.
            const SendClock::time_point now = SendClock::now();
            if (now < port->due)
                continue;
            if (port->phase == PortTransfer::PAUSING) {
                Finish(*port, port->last, watcher);
                continue;
            }
            // Recorded before the tick, because Handle replaces due. A step due at 500 ms and
            // begun at 503 counts as 3 ms late.
            port->lateness.push_back(now - port->due);
            Handle(*port, port->engine.Tick(), watcher);
        }
    }
}
