#include "midi/bounded_work.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>

std::atomic<int>& bounded_work_detail::Abandoned()
{
    // Never destroyed: an abandoned thread may count down during the process's end.
    static std::atomic<int>* const count = new std::atomic<int>(0);
    return *count;
}

bool CallWhileAnswering(std::function<void()> call, const std::function<bool()>& answering,
                        std::chrono::milliseconds bound)
{
    // Short against a JACK period's worst, long enough not to load a busy machine.
    constexpr std::chrono::milliseconds kLook{5};
    BoundedWork<bool> work([call = std::move(call)] {
        call();
        return true;
    });
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (work.WaitUntil(std::min(deadline, now + kLook)))
            return work.Take();
        if (std::chrono::steady_clock::now() >= deadline || !answering()) {
            if (work.Finished())
                return work.Take();
            work.Abandon();
            return false;
        }
    }
}

bool AbandonedWorkRunning()
{
    return bounded_work_detail::Abandoned() > 0;
}

int MainExitStatus(int status)
{
    if (!AbandonedWorkRunning())
        return status;
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(status);
}
