#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// Makes a FIFO at path; false if it cannot.
bool MakeFifo(const std::string& path);

// Keeps a test from hanging on a FIFO that its code under test should never have waited
// on: if still armed after `after`, it opens the FIFO for writing once and closes it,
// which ends a reader's wait in open() or read(). Fired() tells whether it had to.
class FifoWatchdog
{
public:
    FifoWatchdog(const std::string& path, std::chrono::milliseconds after);
    ~FifoWatchdog(); // disarms it
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;

    void Disarm();
    bool Fired() const { return fired_; }

private:
    std::string path_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool disarmed_ = false;
    std::atomic<bool> fired_{false};
    std::thread thread_;
};
