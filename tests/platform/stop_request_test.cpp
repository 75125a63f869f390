// The wait that both the pacing and the completion pause use, and the signals that stop it.

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "platform/stop_request.h"

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

TEST(StopRequest, WaitEndsAtTheDeadlineOrAtAStopWhicheverComesFirst)
{
    const struct
    {
        const char* name;
        milliseconds deadline; // from the start of the wait
        int stop_after_ms;     // -1: none; 0: before the wait
        bool deadline_came;
        milliseconds at_least; // the wait's length
        milliseconds at_most;
    } cases[] = {
        {"no stop", milliseconds(60), -1, true, milliseconds(60), milliseconds(500)},
        {"stop already asked for", milliseconds(5000), 0, false, milliseconds(0), milliseconds(500)},
        {"stop during the wait", milliseconds(5000), 40, false, milliseconds(40), milliseconds(1000)},
        {"deadline past, stop pending", milliseconds(-10), 0, false, milliseconds(0), milliseconds(500)},
        {"deadline past, no stop", milliseconds(-10), -1, true, milliseconds(0), milliseconds(500)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StopRequest stop;
        ASSERT_TRUE(stop.Usable());
        if (c.stop_after_ms == 0)
            stop.Request();
        const Clock::time_point start = Clock::now();
        std::thread asker;
        if (c.stop_after_ms > 0)
            asker = std::thread([&] {
                std::this_thread::sleep_for(milliseconds(c.stop_after_ms));
                stop.Request();
            });
        EXPECT_EQ(stop.WaitUntil(start + c.deadline), c.deadline_came);
        const Clock::duration waited = Clock::now() - start;
        if (asker.joinable())
            asker.join();
        EXPECT_GE(waited, c.at_least);
        EXPECT_LE(waited, c.at_most);
        EXPECT_EQ(stop.Requested(), c.stop_after_ms >= 0);
    }
}

TEST(StopRequest, TheDeadlineIsMetNotRoundedToAPollsMilliseconds)
{
    StopRequest stop;
    // Deadlines between whole milliseconds, as one interval after a hand-over falls.
    for (const auto microseconds : {1500, 10250, 150750}) {
        const Clock::time_point deadline = Clock::now() + std::chrono::microseconds(microseconds);
        ASSERT_TRUE(stop.WaitUntil(deadline));
        EXPECT_GE(Clock::now(), deadline) << microseconds;
    }
}

#ifndef _WIN32
TEST(StopRequest, EachStopSignalAsksForAStop)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        // Whatever the test's own parent left ignored.
        std::signal(signal, SIG_DFL);
        StopRequest stop;
        ASSERT_EQ(CatchStopSignals(stop, 7), "");
        std::raise(signal);
        EXPECT_TRUE(stop.Requested());
        EXPECT_FALSE(stop.WaitUntil(Clock::now() + std::chrono::seconds(5)));
    }
}

// As under nohup, or for a job a script started in the background: what the program found
// ignored stays so, and the others are caught as ever.
TEST(StopRequest, ASignalIgnoredAtTheStartStaysIgnored)
{
    for (const int ignored : {SIGINT, SIGHUP}) {
        SCOPED_TRACE(ignored);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP})
            std::signal(signal, signal == ignored ? SIG_IGN : SIG_DFL);
        StopRequest stop;
        ASSERT_EQ(CatchStopSignals(stop, 7), "");
        std::raise(ignored);
        EXPECT_FALSE(stop.Requested());
        EXPECT_EQ(std::signal(ignored, SIG_DFL), SIG_IGN);
        std::raise(SIGTERM);
        EXPECT_TRUE(stop.Requested());
    }
}

TEST(StopRequestDeathTest, TheThirdStopSignalEndsTheProgramWithTheStatusGiven)
{
    EXPECT_EXIT(
        {
            StopRequest stop;
            (void)CatchStopSignals(stop, 7);
            std::raise(SIGINT);
            std::raise(SIGTERM);
            if (!stop.Requested())
                std::_Exit(1);
            std::raise(SIGINT);
            std::_Exit(2);
        },
        testing::ExitedWithCode(7), "");
}
#endif
