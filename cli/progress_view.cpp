/*
 * Shows the progress of running transfers in one of two ways: on a terminal, a block with one line
 * per port redrawn in place; elsewhere, a fresh line when a port reaches another tenth of its
 * messages. Show comes first, since the other calls use the port list and start time it stores,
 * and Done comes last to end the block.
 */
#include "cli/progress_view.h"

#include <algorithm>

#include "platform/terminal.h"
#include "transfer/pacing.h"
#include "transfer/progress.h"
#include "text/translation.h"

ProgressView::ProgressView(FILE* out, bool terminal, int interval_ms,
                           std::chrono::milliseconds completion_pause)
    : out_(out), terminal_(terminal), interval_ms_(interval_ms), completion_pause_(completion_pause)
{}

void ProgressView::Show(const std::vector<std::unique_ptr<PortTransfer>>& ports)
{
    // Only the address is kept, so the vector must outlive the view's use of it. The tenths are
    // sized here, so no port may be added afterwards; -1 lets the very first step print.
    ports_ = &ports;
    tenths_shown_.assign(ports.size(), -1);
    start_ = SendClock::now();
}

// The window's words for the same moment, with the bytes and the time so far after them:
// "Message 3 of 18, about 10 s left (512 of 4096 bytes, 1 s elapsed)"; once delivered,
// "Took 9 s (4096 of 4096 bytes)".
std::string ProgressView::Line(const PortTransfer& port) const
{
    // Reads the port's stored step, so `last` must be up to date before OnStep is called.
    const TransferStep& step = port.last;
    const std::string name = ports_->size() > 1 ? port.label + ": " : "";
    const std::string bytes =
        FormatText(Tr(N_("%s of %s bytes")), {std::to_string(step.bytes_sent), std::to_string(step.length)});
    const long long elapsed_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(SendClock::now() - start_).count();
    if (port.phase == PortTransfer::OVER && step.outcome == TransferOutcome::STEP_FINISHED) {
        // What the output saw in the pause may still overturn it, as in the window.
        return name +
               (port.verdict.Delivered() ? TookText(elapsed_ms) : StoppedText(step.messages, step.messages)) +
               " (" + bytes + ")";
    }
    return name + ProgressText(step, interval_ms_, static_cast<int>(completion_pause_.count())) + " (" +
           bytes + ", " + FormatText(Tr(N_("%s elapsed")), {SpanText(elapsed_ms)}) + ")";
}

void ProgressView::Draw()
{
    std::string text;
    // The cursor rests on the block's last line, so three ports need a move up of two. One port
    // needs none, and terminals commonly take a count of 0 as 1.
    if (drawn_ && ports_->size() > 1)
        text += "\033[" + std::to_string(ports_->size() - 1) + "A";
    text += "\r";
    const int columns = TerminalColumns(out_);
    // Stays a column short of the edge: a wrapped line would take two rows and throw off the move
    // up.
    const size_t width = columns > 1 ? size_t(columns - 1) : 79;
    for (size_t i = 0; i < ports_->size(); ++i) {
        std::string line = Line(*(*ports_)[i]);
        if (line.size() > width)
            line.resize(width);
        // Clears what a longer earlier line left behind.
        text += line + "\033[K" + (i + 1 < ports_->size() ? "\n" : "");
    }
    std::fputs(text.c_str(), out_);
    std::fflush(out_);
    drawn_ = true;
}

void ProgressView::OnStep(const PortTransfer& port, const TransferStep& step)
{
    if (step.outcome == TransferOutcome::STEP_CANCELLED || step.outcome == TransferOutcome::STEP_FAILED)
        return;
    if (terminal_) {
        Draw();
        return;
    }
    size_t i = 0;
    while (i < ports_->size() && (*ports_)[i].get() != &port)
        ++i;
    if (i == ports_->size() || step.messages <= 0)
        return;
    // Integer division groups the messages: of 18, messages 9 and 10 both give 5 and print once,
    // and 11 gives 6. The trailer prints even when its tenth is already shown.
    const int tenth = step.outcome == TransferOutcome::STEP_FINISHED ? 10 : step.message * 10 / step.messages;
    if (tenth == tenths_shown_[i] && step.command != Command::CMD_TRAILER)
        return;
    tenths_shown_[i] = tenth;
    std::fprintf(out_, "%s\n", Line(port).c_str());
    std::fflush(out_);
}

void ProgressView::OnOver(const PortTransfer&)
{
    if (terminal_)
        Draw();
}

void ProgressView::Done()
{
    // Draw leaves no newline after the last line, so later output would otherwise continue on it.
    if (terminal_ && drawn_)
        std::fputs("\n", out_);
    std::fflush(out_);
}
