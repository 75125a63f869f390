#include "platform/stop_request.h"

bool StopRequest::Requested() const
{
    return count_ > 0;
}

int StopRequest::Count() const
{
    return count_;
}

// The wait that hears a stop counts whole milliseconds and may wake late, so it ends a
// little before the deadline, and a sleep to the absolute deadline does the rest.
bool StopRequest::WaitUntil(std::chrono::steady_clock::time_point when)
{
    using Clock = std::chrono::steady_clock;
    for (;;) {
        if (Requested())
            return false;
        const Clock::time_point now = Clock::now();
        if (now >= when)
            return !Requested();
        const Clock::duration left = when - now;
        const Clock::duration margin = WakeMargin(left);
        if (left <= margin) {
            SleepUntil(when);
            continue;
        }
        if (WaitForStop(std::chrono::duration_cast<std::chrono::milliseconds>(left - margin)))
            return false;
    }
}
