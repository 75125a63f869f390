// The poll that hears ports come and go where the service tells nobody (Windows multimedia,
// CoreMIDI): it says so once for each listing that differs from the one before.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "midi/port_watch.h"

namespace {

using Listing = std::optional<std::vector<std::string>>;

struct PollCase
{
    const char* what;
    std::vector<Listing> listings; // what the system lists at each poll, in turn
    std::vector<size_t> said;      // the polls after which a change is said
};

// Hands out the listings in turn and notes which poll each notice followed; once they are
// all out, it lists the last again and tells the test.
class ScriptedPorts
{
public:
    explicit ScriptedPorts(std::vector<Listing> listings) : listings_(std::move(listings)) {}

    Listing List()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        polls_ = std::min(polls_ + 1, listings_.size());
        if (polls_ == listings_.size())
            done_.notify_all();
        return listings_[polls_ - 1];
    }

    void Changed()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        said_.push_back(polls_ - 1);
    }

    bool WaitForAll()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return done_.wait_for(lock, std::chrono::seconds(10), [&] { return polls_ == listings_.size(); });
    }

    std::vector<size_t> Said()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return said_;
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    const std::vector<Listing> listings_;
    size_t polls_ = 0;
    std::vector<size_t> said_;
};

TEST(PollPorts, SaysEachChangeOnce)
{
    using Names = std::vector<std::string>;
    const PollCase cases[] = {
        {"the first listing, then each that differs",
         {Names{"A"}, Names{"A"}, Names{"A", "B"}, Names{"B"}, Names{"B"}},
         {0, 2, 3}},
        {"a listing that fails is no change, nor what it hid",
         {Names{"A"}, std::nullopt, Names{"A"}, std::nullopt, Names{"C"}},
         {0, 4}},
        {"nothing listed until the service answers, none at first",
         {std::nullopt, Names{}, Names{}, Names{"X"}},
         {1, 3}},
        {"the same names in another order", {Names{"A", "B"}, Names{"B", "A"}}, {0, 1}},
    };
    for (const PollCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedPorts ports(c.listings);
        {
            std::unique_ptr<PortWatch> watch = PollPorts(
                [&] { return ports.List(); }, std::chrono::milliseconds(1), [&] { ports.Changed(); });
            ASSERT_TRUE(ports.WaitForAll());
        }
        // The last listing is said, if at all, before the watch ends; its repeats are not.
        EXPECT_EQ(ports.Said(), c.said);
    }
}

} // namespace
