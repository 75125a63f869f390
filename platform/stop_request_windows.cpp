// Compiled on this project's machines with MinGW-w64 but not run here.
#include "platform/stop_request.h"

#include <windows.h>

#include <thread>

StopRequest::StopRequest() : handles_{-1, -1}
{
    // Manual reset: once asked for, a stop stays asked for.
    if (HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr))
        handles_[0] = reinterpret_cast<std::intptr_t>(event);
}

static StopRequest* caught = nullptr;
static int third_status = 1;

StopRequest::~StopRequest()
{
    if (caught == this)
        caught = nullptr;
    if (handles_[0] != -1)
        CloseHandle(reinterpret_cast<HANDLE>(handles_[0]));
}

bool StopRequest::Usable() const
{
    return handles_[0] != -1;
}

void StopRequest::Request()
{
    ++count_;
    if (handles_[0] != -1)
        SetEvent(reinterpret_cast<HANDLE>(handles_[0]));
}

bool StopRequest::Requested() const
{
    return count_ > 0;
}

int StopRequest::Count() const
{
    return count_;
}

// A wait on an event counts whole milliseconds and wakes with the system's timer tick, so
// it ends a few milliseconds early and a sleep to the deadline does the rest.
bool StopRequest::WaitUntil(std::chrono::steady_clock::time_point when)
{
    using Clock = std::chrono::steady_clock;
    for (;;) {
        if (Requested())
            return false;
        const Clock::time_point now = Clock::now();
        if (now >= when)
            return !Requested();
        const auto left = when - now;
        const auto margin = std::chrono::milliseconds(20);
        if (left <= margin || handles_[0] == -1) {
            std::this_thread::sleep_until(when);
            continue;
        }
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(left - margin).count();
        if (WaitForSingleObject(reinterpret_cast<HANDLE>(handles_[0]), DWORD(ms)) == WAIT_OBJECT_0)
            return false;
    }
}

// Runs on a thread of its own that the system starts for each event.
static BOOL WINAPI OnConsoleControl(DWORD event)
{
    if (!caught)
        return FALSE;
    caught->Request();
    if (caught->Count() > 2)
        ExitProcess(UINT(third_status));
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        // The system ends the process as soon as this returns: give the transfer the few
        // seconds it allows to cancel and close its ports.
        Sleep(4000);
    }
    return TRUE;
}

std::string CatchStopSignals(StopRequest& stop, int third_exit_status)
{
    if (!stop.Usable())
        return "no event could be made";
    caught = &stop;
    third_status = third_exit_status;
    if (!SetConsoleCtrlHandler(OnConsoleControl, TRUE))
        return "error " + std::to_string(GetLastError());
    return "";
}
