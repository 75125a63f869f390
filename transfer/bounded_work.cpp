#include "transfer/bounded_work.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

std::atomic<int>& bounded_work_detail::Abandoned()
{
    // Never destroyed: an abandoned thread may count down during the process's end.
    static std::atomic<int>* const count = new std::atomic<int>(0);
    return *count;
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
