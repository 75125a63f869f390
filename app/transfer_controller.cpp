#include "app/transfer_controller.h"

#include "app/ids.h"
#include "app/loaded_image.h"
#include "ports/midi_names.h"
#include "midi/midi_output.h"
#include "midi/service_answers.h"
#include "text/translation.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <thread>

namespace {

// How long a quit waits for a listing under way: one that ends closes its JACK clients as
// it should, where the process's end would leave them to the server to find dead. A running
// server lists in tens of milliseconds; a stopped one never answers.
constexpr std::chrono::milliseconds kListingGraceAtQuit{500};

// The toolkit's timers count whole milliseconds and fire up to one late, which would add
// to every gap: the timer is armed for the whole milliseconds to the engine's deadline, and
// the tick waits out the fraction left, never more than that one millisecond. A tick
// forced sooner (Notify) goes on at once, as it always has.
constexpr std::chrono::milliseconds kTimerGrain(1);

int WholeMsUntil(std::chrono::steady_clock::time_point due)
{
    const auto left = due - std::chrono::steady_clock::now();
    return int(std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(left).count()));
}

} // namespace

TransferController::TransferController(TransferView& view, const LoadedImage& loaded,
                                       int completion_pause_seconds)
    : view_(view), loaded_(loaded), timer_(this, ID_TRANSFER_TIMER), pause_timer_(this, ID_COMPLETION_PAUSE),
      listing_timer_(this, ID_LISTING_TIMER)
{
    engine_.completion_pause_seconds = completion_pause_seconds;
    engine_.packets.console = &std::cout;
    Bind(wxEVT_TIMER, &TransferController::OnTimer, this, ID_TRANSFER_TIMER);
    Bind(wxEVT_TIMER, &TransferController::OnCompletionPause, this, ID_COMPLETION_PAUSE);
    Bind(wxEVT_TIMER, &TransferController::OnListingSlow, this, ID_LISTING_TIMER);
}

TransferController::~TransferController()
{
    // Before the handler goes: no listing may queue a call to it after this.
    ReleaseOutput();
    pause_timer_.Stop();
    listing_timer_.Stop();
}

TransferController::Listing TransferController::ListPortsThrough(std::unique_ptr<MidiOutput> output)
{
    Listing found;
    try {
        if (!output)
            output = std::make_unique<MidiOutput>(kMidiClientName);
        found.midi = std::move(output);
        found.ports.numbering = found.midi->Numbering();
        found.midi->ListPorts(found.ports.names);
        found.ports.service_found = found.midi->ServiceFound();
    } catch (TransferError& error) {
        found.ports.failure = error.what();
    }
    return found;
}

void TransferController::ListDevices()
{
    lister_ = std::make_unique<BoundedWork<Listing>>(
        [] { return ListPortsThrough(nullptr); },
        // On the listing's thread as it ends: it only queues the answer for the window's
        // thread (wxEvtHandler::CallAfter may be called from any thread), and never once the
        // controller let the listing go.
        [this] { CallAfter(&TransferController::ListedDevices); });
    listing_timer_.StartOnce(int(kServiceAnswerBound.count()));
}

void TransferController::OnListingSlow(wxTimerEvent&)
{
    if (!ports_listed_)
        view_.ShowListingSlow();
}

void TransferController::ListedDevices()
{
    if (ports_listed_ || !lister_ || !lister_->Finished())
        return;
    listing_timer_.Stop();
    Listing found = lister_->Take();
    lister_.reset();
    midi_ = std::move(found.midi);
    ports_listed_ = true;
    view_.ShowListed(found.ports);
}

void TransferController::StopListing()
{
    if (!lister_)
        return;
    // Finished, what it made and the window did not take goes now (its JACK clients close);
    // else the program ends without it (MainExitStatus).
    lister_->WaitUntil(std::chrono::steady_clock::now() + kListingGraceAtQuit);
    lister_.reset();
}

std::optional<PortListing> TransferController::Rescan()
{
    // The listing under way answers this already, and a running transfer keeps its port.
    if (!ports_listed_ || Busy())
        return std::nullopt;
    // The output goes with the listing: one that never returns keeps it, and the next
    // rescan makes another.
    auto output = std::make_shared<std::unique_ptr<MidiOutput>>(std::move(midi_));
    std::optional<Listing> listed =
        WhenServiceAnswers<Listing>([output] { return ListPortsThrough(std::move(*output)); });
    if (!listed)
        return std::nullopt;
    midi_ = std::move(listed->midi);
    return listed->ports;
}

std::string TransferController::BackEndName() const
{
    return midi_ ? midi_->BackEndName() : std::string();
}

bool TransferController::ServiceStopped() const
{
    return midi_ && midi_->ServiceStopped();
}

void TransferController::UseOutput(std::unique_ptr<MidiOutput> output)
{
    if (ports_listed_ && !Busy())
        midi_ = std::move(output);
}

bool TransferController::PortOpen() const
{
    return midi_ && midi_->isPortOpen();
}

bool TransferController::Busy() const
{
    return engine_.state() != TransferState::STATE_IDLE || pause_timer_.IsRunning();
}

bool TransferController::Start(int port_index, const std::string& port_name, std::string& error)
{
    if (!midi_ || Busy())
        return false;
    // A JACK server that stops just now keeps the open waiting for as long as it stays
    // stopped. The output goes with the open: one that never returns keeps it, and the next
    // rescan makes another.
    auto output = std::make_shared<std::unique_ptr<MidiOutput>>(std::move(midi_));
    // The open runs on a thread of its own: it touches the output handed to it and its own
    // copies of the port's index and name, nothing of the controller's.
    const std::optional<std::optional<std::string>> opened = WhenServiceAnswers<std::optional<std::string>>(
        [output, port_index, port_name]() -> std::optional<std::string> {
            try {
                (*output)->Open(port_index, port_name, kMidiPortName);
            } catch (TransferError& failure) {
                return std::string(failure.what());
            }
            return std::nullopt;
        });
    if (!opened) {
        error = Tr(kServiceNotRespondingText);
        return false;
    }
    midi_ = std::move(*output);
    if (const std::optional<std::string>& failure = *opened) {
        error = *failure;
        return false;
    }
    ProcessFirmwareEvent(FirmwareEvent::EVENT_START);
    return true;
}

void TransferController::OnTimer(wxTimerEvent&)
{
    timer_.Stop();
    const auto due = engine_.due();
    if (engine_.state() != TransferState::STATE_IDLE && due - std::chrono::steady_clock::now() <= kTimerGrain)
        std::this_thread::sleep_until(due);
    ProcessFirmwareEvent(FirmwareEvent::EVENT_TICK);
}

void TransferController::ProcessFirmwareEvent(FirmwareEvent event)
{
    if (event == FirmwareEvent::EVENT_START && midi_) {
        // A running transfer ignores a start, and keeps the image it sends.
        if (engine_.state() != TransferState::STATE_IDLE)
            return;
        std::shared_ptr<const Firmware> image = loaded_.Shared();
        const TransferStep step = engine_.Start(*image, *midi_);
        if (engine_.state() != TransferState::STATE_IDLE)
            sending_ = std::move(image);
        Report(step, true);
    } else if (event == FirmwareEvent::EVENT_TICK) {
        Report(engine_.Tick(), false);
    }
}

void TransferController::Report(const TransferStep& step, bool starting)
{
    if (engine_.state() == TransferState::STATE_IDLE)
        sending_.reset();
    if (step.outcome == TransferOutcome::STEP_NONE)
        return;
    // Armed before the window is redrawn: the deadline counts from the hand-over's end.
    if (step.next_delay_ms >= 0)
        timer_.StartOnce(WholeMsUntil(step.due));
    else
        timer_.Stop();
    // The window keeps its busy form, and the status its "Downloading...", until the pause,
    // counted from the close, is over; the window goes on meanwhile.
    if (step.outcome == TransferOutcome::STEP_FINISHED)
        finished_ = step;
    const bool pause = step.outcome == TransferOutcome::STEP_FINISHED && engine_.completion_pause_seconds > 0;
    if (pause)
        pause_timer_.StartOnce(engine_.completion_pause_seconds * 1000);
    view_.ShowStep(step, starting);
    if (step.outcome == TransferOutcome::STEP_FINISHED && !pause)
        EndCompletionPause();
}

void TransferController::OnCompletionPause(wxTimerEvent&)
{
    EndCompletionPause();
}

void TransferController::EndCompletionPause()
{
    // Whatever came to the destination up to now, however briefly, spoils the update: the
    // core judges it from the output's watch.
    TransferEnd end;
    end.ending = finished_;
    end.verdict = JudgeDelivery(finished_, midi_.get());
    view_.ShowEnd(end);
}

void TransferController::AbandonTransfer()
{
    // Stopped first, so no tick sends anything after the port is closed.
    timer_.Stop();
    // Closes the port; with the timer stopped, no step follows.
    engine_.Cancel();
}

void TransferController::ReleaseOutput()
{
    StopListing();
    // A transfer still running goes no further (no trailer, port closed).
    AbandonTransfer();
    midi_.reset();
}
