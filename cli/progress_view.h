#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/paced_sender.h"

// Shows how the transfers get on: on a terminal one line per port, rewritten in place;
// elsewhere (a log, a pipe) plain lines at the start, every tenth of the way and the end,
// with no control characters.
class ProgressView : public SendWatcher
{
public:
    ProgressView(FILE* out, bool terminal, int interval_ms, std::chrono::milliseconds completion_pause);

    void OnStep(const PortTransfer& port, const TransferStep& step) override;
    void OnOver(const PortTransfer& port) override;
    // Before the verdict lines: the terminal's lines stay as they were last drawn.
    void Done();

    // Sets the ports shown, in order.
    void Show(const std::vector<std::unique_ptr<PortTransfer>>& ports);

private:
    std::string Line(const PortTransfer& port) const;
    void Draw();

    FILE* out_;
    bool terminal_;
    int interval_ms_;
    std::chrono::milliseconds completion_pause_;
    SendClock::time_point start_ = SendClock::now();
    const std::vector<std::unique_ptr<PortTransfer>>* ports_ = nullptr;
    std::vector<int> tenths_shown_;
    bool drawn_ = false;
};
