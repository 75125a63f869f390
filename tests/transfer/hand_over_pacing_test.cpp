// When the next message is due: one interval after the previous hand-over ended. An output
// whose send blocks until the message has played (about 167 ms for a full message on a
// 5-pin cable, as on Windows) must not eat the gap.
#include <gtest/gtest.h>

#include <chrono>

#include "tests/transfer/engine_fixture.h"

using std::chrono::milliseconds;
using Time = std::chrono::steady_clock::time_point;

namespace {

// A clock that only moves when told, and an output whose every send takes `send_time` of it.
struct SlowOutput : RecordingOutput
{
    Time now{};
    milliseconds send_time{170};
    std::vector<Time> began, ended;

    void Send(const WireBytes& message) override
    {
        began.push_back(now);
        now += send_time;
        RecordingOutput::Send(message);
        ended.push_back(now);
    }
};

} // namespace

TEST(HandOverPacing, EveryGapCountsFromTheEndOfTheHandOver)
{
    const auto image = LoadedImage(Counting(700));
    const struct
    {
        int interval_ms;
        milliseconds send_time;
        milliseconds driver_late; // how late the driver's ticks come after `due`
    } cases[] = {
        {150, milliseconds(170), milliseconds(0)},  {250, milliseconds(170), milliseconds(0)},
        {500, milliseconds(170), milliseconds(0)},  {150, milliseconds(0), milliseconds(0)},
        {150, milliseconds(170), milliseconds(40)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interval_ms);
        SlowOutput output;
        output.send_time = c.send_time;
        TransferEngine engine;
        engine.settings = {256, c.interval_ms};
        engine.clock = [&] { return output.now; };
        std::vector<TransferStep> steps{engine.Start(*image, output)};
        while (steps.back().next_delay_ms >= 0) {
            // A driver that waits for the deadline and not a moment less.
            ASSERT_GE(steps.back().due, output.now);
            output.now = steps.back().due + c.driver_late;
            steps.push_back(engine.Tick());
        }
        ASSERT_EQ(steps.back().outcome, TransferOutcome::STEP_FINISHED);
        ASSERT_EQ(output.began.size(), 5u); // header, 3 data, trailer
        for (size_t k = 1; k < output.began.size(); ++k) {
            const milliseconds gap =
                std::chrono::duration_cast<milliseconds>(output.began[k] - output.ended[k - 1]);
            // The exhausted tick before the trailer adds one interval of its own.
            const int intervals = k + 1 == output.began.size() ? 2 : 1;
            EXPECT_EQ(gap, intervals * milliseconds(c.interval_ms) + intervals * c.driver_late) << k;
        }
        // The port closes one interval after the trailer's hand-over ended, too.
        EXPECT_EQ(steps[steps.size() - 2].due, output.ended.back() + milliseconds(c.interval_ms));
    }
}
