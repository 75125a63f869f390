#include "tests/support/xvfb_server.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

XvfbServer::XvfbServer(const std::string& screen)
{
    int fds[2];
    if (pipe(fds) != 0) {
        perror("pipe");
        abort();
    }
    pid_ = fork();
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        close(fds[0]);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        const std::string fd = std::to_string(fds[1]);
        // -displayfd lets the server pick a free display and tell us which. No auto-repeat: a
        // key's release that a loaded machine delays past the repeat delay would press it again.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               "-noreset", "-r", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char digits[32] = {0};
    ssize_t got = 0;
    while (got < ssize_t(sizeof digits) - 1) {
        ssize_t n = read(fds[0], digits + got, sizeof digits - 1 - got);
        if (n <= 0)
            break;
        got += n;
        if (digits[got - 1] == '\n')
            break;
    }
    close(fds[0]);
    if (got <= 0) {
        fprintf(stderr, "Xvfb did not start (is the xvfb package installed?)\n");
        abort();
    }
    display_ = atoi(digits);
    setenv("DISPLAY", (":" + std::to_string(display_)).c_str(), 1);
}

XvfbServer::~XvfbServer()
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}
