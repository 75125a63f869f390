#include "tests/support/fifo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool MakeFifo(const std::string& path)
{
    return mkfifo(path.c_str(), 0644) == 0;
}

FifoWatchdog::FifoWatchdog(const std::string& path, std::chrono::milliseconds after) : path_(path)
{
    thread_ = std::thread([this, after] {
        std::unique_lock<std::mutex> lock(mutex_);
        if (wake_.wait_for(lock, after, [this] { return disarmed_; }))
            return;
        fired_ = true;
        // Without a reader waiting this fails at once (ENXIO), which is as good.
        const int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            close(fd);
    });
}

FifoWatchdog::~FifoWatchdog()
{
    Disarm();
}

void FifoWatchdog::Disarm()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        disarmed_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}
