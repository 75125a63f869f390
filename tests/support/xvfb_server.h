#pragma once

#include <string>

#include <sys/types.h>

// A private X server for one test program; DISPLAY points at it while it runs.
class XvfbServer
{
public:
    // screen: WIDTHxHEIGHTxDEPTH. Aborts the test program when Xvfb cannot start.
    explicit XvfbServer(const std::string& screen = "1024x768x24");
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    int display() const { return display_; }

private:
    pid_t pid_ = -1;
    int display_ = -1;
};
