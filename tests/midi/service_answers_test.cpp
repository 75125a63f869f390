// The one wait both front ends make on the MIDI service: an answer within the bound, what the
// work threw, or nothing once the bound has passed.

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

#include "midi/service_answers.h"

TEST(WhenServiceAnswers, GivesTheAnswerWhatTheWorkThrewOrNothingPastTheBound)
{
    EXPECT_EQ(WhenServiceAnswers<int>([] { return 42; }), 42);
    EXPECT_THROW(WhenServiceAnswers<int>([]() -> int { throw std::runtime_error("no service"); }),
                 std::runtime_error);

    // As a listing on a stopped JACK server: the wait ends at the bound, and the work runs on.
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WhenServiceAnswers<int>([released] {
                  released.wait();
                  return 1;
              }),
              std::nullopt);
    EXPECT_GE(std::chrono::steady_clock::now() - start, kServiceAnswerBound);
    EXPECT_TRUE(AbandonedWorkRunning());
    release->set_value();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (AbandonedWorkRunning() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(AbandonedWorkRunning());
}
