#include "cli/stop_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/exit_status.h"

static int stop_pipe[2] = {-1, -1};
static volatile sig_atomic_t stop_count = 0;

static void OnStopSignal(int)
{
    const int saved = errno;
    // The first ones cancel; the transfer's ports close before the program ends. One more
    // after that leaves at once, for a program that cannot end for some other reason.
    if (++stop_count > 2)
        _exit(EXIT_CANCELLED);
    const char byte = 1;
    (void)!write(stop_pipe[1], &byte, 1);
    errno = saved;
}

void CatchStopSignals()
{
    if (pipe2(stop_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        throw CommandError(EXIT_SENDING, std::string("cannot watch for Ctrl+C: ") + std::strerror(errno));
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int StopSignalFd()
{
    return stop_pipe[0];
}

bool StopRequested()
{
    return stop_count > 0;
}
