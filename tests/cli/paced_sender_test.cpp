// tarvin-send's pacing with an output whose send blocks until the message has played, as
// RtMidi's does on Windows (a full message takes about 167 ms on a 5-pin cable).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "cli/paced_sender.h"
#include "firmware/Firmware.h"
#include "platform/stop_request.h"
#include "tests/transfer/engine_fixture.h"

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

namespace {

struct BlockingOutput : RecordingOutput
{
    std::vector<Clock::time_point> began, ended;

    void Send(const WireBytes& message) override
    {
        began.push_back(Clock::now());
        std::this_thread::sleep_for(milliseconds(170));
        RecordingOutput::Send(message);
        ended.push_back(Clock::now());
    }
};

class Quiet : public SendWatcher
{
    void OnStep(const PortTransfer&, const TransferStep&) override {}
    void OnOver(const PortTransfer&) override {}
};

} // namespace

TEST(PacedSender, EachMessageWaitsAWholeIntervalAfterTheLastHandOverEnded)
{
    const auto image = LoadedImage(Counting(300));
    for (const SettingChoice& interval : kIntervalChoices) {
        SCOPED_TRACE(interval.value);
        BlockingOutput output;
        PacedSender sender(*image, {256, interval.value}, milliseconds(0));
        sender.AddPort("slow", output);
        Quiet quiet;
        StopRequest never;
        sender.Run(never, quiet);
        ASSERT_EQ(sender.ports[0]->verdict.delivery, Delivery::DELIVERED) << sender.ports[0]->verdict.error;
        ASSERT_EQ(output.began.size(), 4u); // header, two data, trailer
        for (size_t k = 1; k < output.began.size(); ++k)
            EXPECT_GE(output.began[k] - output.ended[k - 1], milliseconds(interval.value)) << k;
    }
}
