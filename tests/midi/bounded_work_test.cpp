// Work that may never return: the caller waits only as long as it chooses, then lets it go.

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

#include "midi/bounded_work.h"

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

TEST(BoundedWork, GivesTheResultOrWhatTheWorkThrew)
{
    BoundedWork<int> answers([] { return 42; });
    ASSERT_TRUE(answers.WaitUntil(Clock::now() + std::chrono::seconds(10)));
    EXPECT_EQ(answers.Take(), 42);

    BoundedWork<int> fails([]() -> int { throw std::runtime_error("no service"); });
    ASSERT_TRUE(fails.WaitUntil(Clock::now() + std::chrono::seconds(10)));
    EXPECT_THROW(fails.Take(), std::runtime_error);
    EXPECT_FALSE(AbandonedWorkRunning());
}

// As a client open into a stopped server: the wait ends at its deadline, letting go costs
// nothing, and when the work does end at last it tells nobody.
TEST(BoundedWork, WorkThatDoesNotReturnIsLeftToItself)
{
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    auto told = std::make_shared<std::atomic<bool>>(false);
    auto ended = std::make_shared<std::promise<void>>();
    std::future<void> has_ended = ended->get_future();
    {
        BoundedWork<std::shared_ptr<int>> stuck(
            [released, ended] {
                released.wait();
                ended->set_value();
                return std::make_shared<int>(1);
            },
            [told] { *told = true; });
        const Clock::time_point start = Clock::now();
        EXPECT_FALSE(stuck.WaitUntil(start + milliseconds(100)));
        EXPECT_GE(Clock::now() - start, milliseconds(100));
        EXPECT_FALSE(stuck.Finished());
        stuck.Abandon();
        EXPECT_LT(Clock::now() - start, milliseconds(1000));
        EXPECT_TRUE(AbandonedWorkRunning());
    }
    release->set_value();
    ASSERT_EQ(has_ended.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
    while (AbandonedWorkRunning() && Clock::now() < deadline)
        std::this_thread::sleep_for(milliseconds(1));
    EXPECT_FALSE(AbandonedWorkRunning());
    EXPECT_FALSE(*told);
}

// As a port's close into a server that stops: waited for while the service answers, no
// longer once it does not, nor past the bound.
TEST(BoundedWork, ACallIsWaitedForWhileItsServiceAnswers)
{
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    const auto stuck = [released] { released.wait(); };
    EXPECT_TRUE(CallWhileAnswering([] {}, [] { return true; }, std::chrono::seconds(10)));
    EXPECT_THROW(CallWhileAnswering([] { throw std::runtime_error("refused"); }, [] { return true; },
                                    std::chrono::seconds(10)),
                 std::runtime_error);

    // Answering for 150 ms, then silent: the wait ends soon after, well before the bound.
    Clock::time_point start = Clock::now();
    EXPECT_FALSE(CallWhileAnswering(
        stuck, [&] { return Clock::now() - start < milliseconds(150); }, std::chrono::seconds(60)));
    EXPECT_GE(Clock::now() - start, milliseconds(150));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));

    // Answering all along: the bound ends it.
    start = Clock::now();
    EXPECT_FALSE(CallWhileAnswering(
        stuck, [] { return true; }, milliseconds(100)));
    EXPECT_GE(Clock::now() - start, milliseconds(100));
    EXPECT_TRUE(AbandonedWorkRunning());

    release->set_value();
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
    while (AbandonedWorkRunning() && Clock::now() < deadline)
        std::this_thread::sleep_for(milliseconds(1));
    EXPECT_FALSE(AbandonedWorkRunning());
}

TEST(BoundedWork, DoneIsCalledOnTheWorksThreadWhenNotAbandoned)
{
    auto told = std::make_shared<std::promise<std::thread::id>>();
    std::future<std::thread::id> teller = told->get_future();
    BoundedWork<int> work([] { return 1; }, [told] { told->set_value(std::this_thread::get_id()); });
    ASSERT_EQ(teller.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_NE(teller.get(), std::this_thread::get_id());
    EXPECT_TRUE(work.WaitUntil(Clock::now()));
}

#ifndef _WIN32
// A thread that never returns does not keep the program from ending with its status.
TEST(BoundedWorkDeathTest, MainExitStatusEndsTheProcessPastAStuckThread)
{
    EXPECT_EXIT(
        {
            BoundedWork<int> stuck([]() -> int {
                for (;;)
                    std::this_thread::sleep_for(std::chrono::hours(1));
            });
            stuck.Abandon();
            std::exit(MainExitStatus(6) + 1);
        },
        testing::ExitedWithCode(6), "");
    EXPECT_EQ(MainExitStatus(3), 3);
}
#endif
