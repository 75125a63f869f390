// Outputs whose sends take their time differently: Windows multimedia's returns once the
// message has played, CoreMIDI's before it has left.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "tests/transfer/engine_fixture.h"
#include "transfer/pacing.h"

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// Sends as Windows multimedia does: each returns once the message has played on the wire.
class PlayingOutput : public RecordingOutput
{
public:
    void Send(const WireBytes& message) override
    {
        RecordingOutput::Send(message);
        // A sleep may end a fraction of a millisecond early where the system counts whole
        // milliseconds (Windows), so it is taken again until the wire time has passed.
        const Clock::time_point played = Clock::now() + WireTime(long(message.size()));
        while (Clock::now() < played)
            std::this_thread::sleep_until(played);
    }
};

// Sends as CoreMIDI does (queued; Send returns at once), or as JACK and ALSA hand them on;
// notes when each send and the close came.
class TimedOutput : public RecordingOutput
{
public:
    explicit TimedOutput(bool returns_early) : returns_early_(returns_early) {}
    std::vector<Clock::time_point> send_times;
    Clock::time_point closed_at;

    void Send(const WireBytes& message) override
    {
        RecordingOutput::Send(message);
        send_times.push_back(Clock::now());
    }
    void Close() override
    {
        if (closes == 0)
            closed_at = Clock::now();
        RecordingOutput::Close();
    }
    bool SendsReturnEarly() const override { return returns_early_; }

    // The earliest the wire can have carried everything: from each message on, what
    // followed it cannot have left before its own hand-over and the wire time of it all.
    Clock::time_point WireEmpty() const
    {
        Clock::time_point empty{};
        long bytes = 0;
        for (size_t i = sent.size(); i-- > 0;) {
            bytes += long(sent[i].size());
            empty = std::max(empty, send_times[i] + WireTime(bytes));
        }
        return empty;
    }

private:
    bool returns_early_;
};

} // namespace

// The window runs each step on its own thread: with a send that blocks until the message
// has played, the longest step is the largest message's wire time (521 bytes: 167 ms), far
// from what would freeze the window.
TEST(OutputTiming, NoStepBlocksLongerThanTheBoundWhenSendsPlayOut)
{
    const auto bound = milliseconds(300);
    const auto image = LoadedImage(Counting(2 * MAX_PACKET_DATA_SIZE + 10));
    PlayingOutput output;
    TransferEngine engine;
    engine.settings.packet_size = MAX_PACKET_DATA_SIZE;
    Clock::duration longest{};
    auto timed = [&](auto step) {
        const auto begin = Clock::now();
        const TransferStep report = step();
        longest = std::max(longest, Clock::now() - begin);
        return report;
    };
    TransferStep step = timed([&] { return engine.Start(*image, output); });
    while (step.next_delay_ms >= 0) {
        std::this_thread::sleep_until(step.due);
        step = timed([&] { return engine.Tick(); });
    }
    ASSERT_EQ(step.outcome, TransferOutcome::STEP_FINISHED);
    const auto longest_ms = std::chrono::duration<double, std::milli>(longest).count();
    RecordProperty("longest_step_ms", std::to_string(longest_ms));
    std::cout << "longest step with sends that play out: " << longest_ms << " ms\n";
    EXPECT_GE(longest, WireTime(kLargestMessageBytes)); // the fake did block
    EXPECT_LT(longest, bound);
}

// Where a send returns before its bytes have left, the port closes only once everything
// handed over has had its wire time, and a margin more: however the driver ticks, and when
// the user cancels after the trailer left. Five pin DIN's pace, with no interval between
// messages, so that they queue up behind each other.
TEST(OutputTiming, PortClosesAfterTheWireTimeWhereSendsReturnEarly)
{
    enum class Drive
    {
        by_due,
        at_once,
        cancel_after_trailer
    };
    const struct
    {
        const char* name;
        Drive drive;
        int interval_ms;
    } cases[] = {
        {"ticks when due", Drive::by_due, 0},
        {"ticks at once", Drive::at_once, 0},
        {"cancel once the trailer left", Drive::cancel_after_trailer, 0},
        {"an interval longer than each message's wire time", Drive::by_due, 150},
    };
    const auto image = LoadedImage(Counting(3 * MAX_PACKET_DATA_SIZE));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TimedOutput output(true);
        TransferEngine engine;
        engine.settings.interval_ms = c.interval_ms;
        TransferStep step = engine.Start(*image, output);
        while (step.next_delay_ms >= 0) {
            if (c.drive == Drive::cancel_after_trailer && step.command == Command::CMD_TRAILER) {
                EXPECT_FALSE(engine.Cancel());
                ASSERT_EQ(output.closes, 1);
            }
            if (c.drive == Drive::by_due)
                std::this_thread::sleep_until(step.due);
            step = engine.Tick();
        }
        ASSERT_EQ(step.outcome, TransferOutcome::STEP_FINISHED);
        ASSERT_EQ(output.sent.size(), 5u);
        ASSERT_GE(output.closes, 1);
        EXPECT_GE(output.closed_at, output.WireEmpty() + kWireDrainMargin);
    }
}

// Elsewhere the close follows the trailer as it always has: without waiting for the wire.
TEST(OutputTiming, PortClosesAtOnceWhereSendsHandTheMessageOn)
{
    const auto image = LoadedImage(Counting(3 * MAX_PACKET_DATA_SIZE));
    TimedOutput output(false);
    TransferEngine engine;
    engine.settings.interval_ms = 0;
    const std::vector<TransferStep> steps = RunTransfer(engine, *image, output);
    ASSERT_EQ(steps.back().outcome, TransferOutcome::STEP_FINISHED);
    // The wire would take about half a second for these five messages.
    EXPECT_GT(output.WireEmpty() - output.send_times.front(), milliseconds(400));
    EXPECT_LT(output.closed_at - output.send_times.back(), milliseconds(100));
}
