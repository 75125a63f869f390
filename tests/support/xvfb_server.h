#pragma once

#include <sys/types.h>

// A private X server for one test program; DISPLAY points at it while it runs.
class XvfbServer
{
public:
    XvfbServer(); // aborts the test program when Xvfb cannot start
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    int display() const { return display_; }

private:
    pid_t pid_ = -1;
    int display_ = -1;
};
