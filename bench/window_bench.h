#pragma once

// What the benches that drive the window share.

#include <chrono>

#include <wx/evtloop.h>
#include <wx/wx.h>

#include "app/TarvinFrame.h"

// The window lists its MIDI ports on a thread of its own after it shows; an update pressed
// before that waits for it, so a bench that swaps the output or times the press waits first.
// Runs the window's events until the ports are listed; false when they are not in `timeout`.
inline bool WaitForPortList(TarvinFrame& frame, std::chrono::steady_clock::duration timeout)
{
    wxEventLoop loop;
    wxEventLoopActivator activate(&loop);
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!frame.Controller().PortsListed()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        loop.DispatchTimeout(5);
        wxTheApp->ProcessPendingEvents();
    }
    return true;
}
