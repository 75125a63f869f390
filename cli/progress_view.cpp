#include "cli/progress_view.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

static std::string Clock(SendClock::duration elapsed)
{
    const long long s = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
    return text;
}

static std::string Left(long long ms)
{
    const long long s = (ms + 999) / 1000;
    return s >= 60 ? std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s"
                   : std::to_string(s) + " s";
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
    if (port.phase == PortTransfer::PAUSING) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(port.due - SendClock::now());
        return line + "message " + std::to_string(step.messages) + " of " + std::to_string(step.messages) +
               ", " + std::to_string(step.length) + " of " + std::to_string(step.length) + " bytes, " +
               Clock(SendClock::now() - start_) + " elapsed, trailer sent, letting the instrument finish (" +
               Left(std::max<long long>(0, left.count())) + ")";
    }
    // Each step left comes one interval after the one before: the data messages, the step
    // that finds the image exhausted, the trailer and the one that closes the port.
    const int steps_left = step.messages - step.message + (step.outcome == STEP_WAITED ? 0 : 1);
    long long left_ms = steps_left * static_cast<long long>(interval_ms_);
    left_ms += completion_pause_.count();
    return line + "message " + std::to_string(step.message) + " of " + std::to_string(step.messages) + ", " +
           std::to_string(step.bytes_sent) + " of " + std::to_string(step.length) + " bytes, " +
           Clock(SendClock::now() - start_) + " elapsed, about " + Left(left_ms) + " left";
}

void ProgressView::Draw()
{
    std::string text;
    if (drawn_ && ports_->size() > 1)
        text += "\033[" + std::to_string(ports_->size() - 1) + "A";
    text += "\r";
    winsize size{};
    const size_t width =
        ioctl(fileno(out_), TIOCGWINSZ, &size) == 0 && size.ws_col > 1 ? size.ws_col - 1 : 79;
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
