#include "cli/progress_view.h"

#include <algorithm>

#include "platform/terminal.h"
#include "transfer/pacing.h"
#include "transfer/progress.h"

static std::string Clock(SendClock::duration elapsed)
{
    const long long s = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
    return text;
}

ProgressView::ProgressView(FILE* out, bool terminal, int interval_ms,
                           std::chrono::milliseconds completion_pause)
    : out_(out), terminal_(terminal), interval_ms_(interval_ms), completion_pause_(completion_pause)
{}

void ProgressView::Show(const std::vector<std::unique_ptr<PortTransfer>>& ports)
{
    ports_ = &ports;
    tenths_shown_.assign(ports.size(), -1);
    start_ = SendClock::now();
}

std::string ProgressView::Line(const PortTransfer& port) const
{
    const TransferStep& step = port.last;
    std::string line = ports_->size() > 1 ? port.name + ": " : "";
    const std::string done = "message " + std::to_string(step.message) + " of " +
                             std::to_string(step.messages) + ", " + std::to_string(step.bytes_sent) + " of " +
                             std::to_string(step.length) + " bytes, " + Clock(SendClock::now() - start_) +
                             " elapsed, ";
    // Once the trailer has left, no time is told: what is left is the instrument's.
    const bool all_sent =
        step.outcome == STEP_FINISHED || (step.outcome == STEP_SENT && step.command == CMD_TRAILER);
    if (all_sent && port.phase == PortTransfer::OVER)
        return line + done + "all sent";
    if (all_sent)
        return line + done + "all sent, letting the instrument finish";
    return line + done +
           DurationText(TimeLeftMs(step, interval_ms_, static_cast<int>(completion_pause_.count()))) +
           " left";
}

void ProgressView::Draw()
{
    std::string text;
    if (drawn_ && ports_->size() > 1)
        text += "\033[" + std::to_string(ports_->size() - 1) + "A";
    text += "\r";
    const int columns = TerminalColumns(out_);
    const size_t width = columns > 1 ? size_t(columns - 1) : 79;
    for (size_t i = 0; i < ports_->size(); ++i) {
        std::string line = Line(*(*ports_)[i]);
        if (line.size() > width)
            line.resize(width);
        text += line + "\033[K" + (i + 1 < ports_->size() ? "\n" : "");
    }
    std::fputs(text.c_str(), out_);
    std::fflush(out_);
    drawn_ = true;
}

void ProgressView::OnStep(const PortTransfer& port, const TransferStep& step)
{
    if (step.outcome == STEP_CANCELLED || step.outcome == STEP_FAILED)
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
    const int tenth = step.outcome == STEP_FINISHED ? 10 : step.message * 10 / step.messages;
    if (tenth == tenths_shown_[i] && step.command != CMD_TRAILER)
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
    if (terminal_ && drawn_)
        std::fputs("\n", out_);
    std::fflush(out_);
}
