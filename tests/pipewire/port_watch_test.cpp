// PipeWire's JACK library tells of ports registered and unregistered as JACK does: the
// window's port watch hears the instrument's port come and go on a private daemon.

#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <mutex>

#include "midi/port_watch.h"
#include "tests/support/instrument_process.h"
#include "tests/support/pipewire_server.h"

using std::chrono::seconds;

namespace {

// How many times the watch spoke, for the test's thread to wait on.
class Notices
{
public:
    void Heard()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++count_;
        changed_.notify_all();
    }
    int Count()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return count_;
    }
    bool WaitBeyond(int seen)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, seconds(10), [&] { return count_ > seen; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

TEST(PipeWirePortWatch, HearsTheInstrumentsPortComeAndGo)
{
    ASSERT_TRUE(JackIsPipeWire());
    PipeWireServer pipewire;
    ASSERT_TRUE(pipewire.Start());
    Notices notices;
    std::unique_ptr<PortWatch> watch = WatchPorts("jack", [&] { notices.Heard(); });
    // Once as it begins listening.
    ASSERT_TRUE(notices.WaitBeyond(0)) << pipewire.Log();

    const int before_start = notices.Count();
    InstrumentProcess instrument;
    ASSERT_TRUE(instrument.Start({"--timeout", "30"}));
    EXPECT_TRUE(notices.WaitBeyond(before_start)) << "its port came unheard";

    const int before_end = notices.Count();
    instrument.Process().Signal(SIGTERM);
    ASSERT_TRUE(instrument.WaitExit(seconds(10)).has_value());
    EXPECT_TRUE(notices.WaitBeyond(before_end)) << "its port went unheard";
}

} // namespace
