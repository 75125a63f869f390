#include "platform/stop_request.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

StopRequest::StopRequest() : handles_{-1, -1}
{
    int ends[2];
    if (pipe(ends) != 0)
        return;
    for (const int fd : ends) {
        fcntl(fd, F_SETFD, FD_CLOEXEC);
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    handles_[0] = ends[0];
    handles_[1] = ends[1];
}

// Read by the signal handler, on whatever thread the signal lands, at any moment:
// lock-free atomics only.
static std::atomic<StopRequest*> caught{nullptr};
static std::atomic<int> third_status{1};
static_assert(std::atomic<StopRequest*>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "a signal handler may only touch lock-free atomics");

StopRequest::~StopRequest()
{
    StopRequest* self = this;
    caught.compare_exchange_strong(self, nullptr);
    for (const std::intptr_t fd : handles_)
        if (fd >= 0)
            close(int(fd));
}

bool StopRequest::Usable() const
{
    return handles_[0] >= 0;
}

void StopRequest::Request()
{
    const int saved = errno;
    ++count_;
    const char byte = 1;
    if (handles_[1] >= 0)
        (void)!write(int(handles_[1]), &byte, 1);
    errno = saved;
}

// Sleeps to the absolute time, so that the sleep adds the timer's slack alone.
void StopRequest::SleepUntil(std::chrono::steady_clock::time_point when)
{
#if defined(__linux__)
    // steady_clock is CLOCK_MONOTONIC in libstdc++ and libc++ on Linux.
    const auto at = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
    const timespec deadline{time_t(at / 1000000000), long(at % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
#else
    // macOS has no absolute sleep on this clock; the relative one is as close as it gets.
    std::this_thread::sleep_until(when);
#endif
}

// The kernel lets a poll wake up to a thousandth of its timeout late (half a millisecond
// in 500 ms).
std::chrono::steady_clock::duration StopRequest::WakeMargin(std::chrono::steady_clock::duration left)
{
    return std::chrono::milliseconds(2) + left / 500;
}

bool StopRequest::WaitForStop(std::chrono::milliseconds at_most)
{
    pollfd watch{int(handles_[0]), POLLIN, 0};
    const nfds_t watched = handles_[0] >= 0 ? 1 : 0;
    return poll(&watch, watched, int(at_most.count())) > 0;
}

static void OnStopSignal(int)
{
    StopRequest* const stop = caught.load();
    if (!stop)
        return;
    // The first ones cancel, and the transfer's ports close before the program ends.
    stop->Request();
    if (stop->Count() > 2)
        _exit(third_status.load());
}

std::string CatchStopSignals(StopRequest& stop, int third_exit_status)
{
    if (!stop.Usable())
        return "no pipe could be made";
    caught = &stop;
    third_status = third_exit_status;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // One ignored when we came is meant to be: nohup's SIGHUP, the SIGINT of a job a
        // script started in the background. Taking it over would let it cancel a transfer.
        struct sigaction before;
        if (sigaction(signal, nullptr, &before) != 0)
            return std::strerror(errno);
        if (before.sa_handler == SIG_IGN)
            continue;
        if (sigaction(signal, &action, nullptr) != 0)
            return std::strerror(errno);
    }
    return "";
}
