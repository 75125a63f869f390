// Compiled on this project's machines with MinGW-w64 but not run here.
#include "platform/stop_request.h"

#include <windows.h>

#include <atomic>
#include <thread>

StopRequest::StopRequest() : handles_{-1, -1}
{
    // Manual reset: once asked for, a stop stays asked for.
    if (HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr))
        handles_[0] = reinterpret_cast<std::intptr_t>(event);
}

// Read by the console's handler, on a thread the system starts for each event, at any
// moment: lock-free atomics only.
static std::atomic<StopRequest*> caught{nullptr};
static std::atomic<int> third_status{1};
static_assert(std::atomic<StopRequest*>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "a signal handler may only touch lock-free atomics");

StopRequest::~StopRequest()
{
    StopRequest* self = this;
    caught.compare_exchange_strong(self, nullptr);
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

// A wait on an event wakes with the system's timer tick, up to some 16 ms late.
std::chrono::steady_clock::duration StopRequest::WakeMargin(std::chrono::steady_clock::duration)
{
    return std::chrono::milliseconds(20);
}

bool StopRequest::WaitForStop(std::chrono::milliseconds at_most)
{
    if (handles_[0] == -1) {
        std::this_thread::sleep_for(at_most);
        return false;
    }
    return WaitForSingleObject(reinterpret_cast<HANDLE>(handles_[0]), DWORD(at_most.count())) ==
           WAIT_OBJECT_0;
}

void StopRequest::SleepUntil(std::chrono::steady_clock::time_point when)
{
    std::this_thread::sleep_until(when);
}

// Runs on a thread of its own that the system starts for each event.
static BOOL WINAPI OnConsoleControl(DWORD event)
{
    StopRequest* const stop = caught.load();
    if (!stop)
        return FALSE;
    stop->Request();
    if (stop->Count() > 2)
        ExitProcess(UINT(third_status.load()));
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
