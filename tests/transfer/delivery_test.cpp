// How a transfer ended, judged from the engine's own steps and what the output's watch found.
#include <gtest/gtest.h>

#include <iterator>

#include "tests/transfer/engine_fixture.h"
#include "transfer/delivery.h"

namespace {

enum class Ending
{
    completes,        // runs to STEP_FINISHED; judged after the pause
    cancelled,        // cancelled after the header
    send_fails,       // the output throws at the first data message
    close_fails,      // the output throws at the close after the trailer
    close_unanswered, // the MIDI service does not answer the close after the trailer
};

} // namespace

// The step a real engine ends on, sending a small image to `output` in the given way.
static TransferStep EndedStep(Ending ending, RecordingOutput& output)
{
    const auto image = LoadedImage(Counting(300));
    TransferEngine engine;
    engine.settings.packet_size = 128;
    if (ending == Ending::send_fails)
        output.fail_on_send = 2;
    output.fail_on_close = ending == Ending::close_fails || ending == Ending::close_unanswered;
    if (ending == Ending::close_unanswered)
        output.close_error = TransferErrorKind::NotResponding;
    TransferStep step = engine.Start(*image, output);
    if (ending == Ending::cancelled)
        engine.Cancel();
    while (step.next_delay_ms >= 0)
        step = engine.Tick();
    return step;
}

TEST(Delivery, EachEndOfATransferIsJudgedOnce)
{
    const char* const other = "Another program sent to \"Tarvin\" during the update.";
    const struct
    {
        const char* name;
        Ending ending;
        int fell_behind; // what the watch counts
        const char* spoiled;
        bool output_given;
        Delivery delivery;
        int verdict_fell_behind;
        std::string error;
        int end_watches;
    } cases[] = {
        {"complete, nothing amiss", Ending::completes, 0, "", true, Delivery::DELIVERED, 0, "", 1},
        {"complete, fell behind once", Ending::completes, 1, "", true, Delivery::FELL_BEHIND, 1, "", 1},
        {"complete, fell behind 3 times", Ending::completes, 3, "", true, Delivery::FELL_BEHIND, 3, "", 1},
        // Another source in the pause spoils even a transfer whose trailer left.
        {"complete, another sender seen", Ending::completes, 2, other, true, Delivery::FAILED, 0, other, 1},
        {"complete, no output to ask", Ending::completes, 2, "", false, Delivery::DELIVERED, 0, "", 0},
        // A cancel or a failure is judged as it comes: the output may be gone.
        {"cancelled", Ending::cancelled, 2, other, true, Delivery::CANCELLED, 0, "", 0},
        {"send fails", Ending::send_fails, 2, other, true, Delivery::FAILED, 0,
         "The output failed at message 2.", 0},
        {"close fails", Ending::close_fails, 0, "", true, Delivery::FAILED, 0, "The output failed to close.",
         0},
        // The trailer was handed over; whether it left is not known, and the watch is not asked.
        {"close unanswered", Ending::close_unanswered, 0, "", true, Delivery::UNCONFIRMED, 0,
         "The output failed to close.", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingOutput output;
        const TransferStep ending = EndedStep(c.ending, output);
        output.fell_behind = c.fell_behind;
        output.spoiled = c.spoiled;
        const DeliveryVerdict verdict = JudgeDelivery(ending, c.output_given ? &output : nullptr);
        EXPECT_EQ(verdict.delivery, c.delivery);
        EXPECT_EQ(verdict.fell_behind, c.verdict_fell_behind);
        EXPECT_EQ(verdict.error, c.error);
        EXPECT_EQ(output.end_watches, c.end_watches);
        EXPECT_FALSE(verdict.Delivered() && c.delivery == Delivery::UNCONFIRMED);
    }
}

// A driver that stops on a step that ends no transfer has failed, and says which way.
TEST(Delivery, StepsThatEndNoTransferAreFailures)
{
    const struct
    {
        TransferOutcome outcome;
        const char* error;
    } cases[] = {
        {TransferOutcome::STEP_REFUSED, "the image is not loaded"},
        {TransferOutcome::STEP_NONE, "the transfer stopped unexpectedly"},
        {TransferOutcome::STEP_SENT, "the transfer stopped unexpectedly"},
        {TransferOutcome::STEP_WAITED, "the transfer stopped unexpectedly"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.outcome));
        TransferStep step;
        step.outcome = c.outcome;
        RecordingOutput output;
        const DeliveryVerdict verdict = JudgeDelivery(step, &output);
        EXPECT_EQ(verdict.delivery, Delivery::FAILED);
        EXPECT_EQ(verdict.error, c.error);
        EXPECT_EQ(output.end_watches, 0);
    }
}

// Several ports at once: a cancel, else a failure, else an unconfirmed one, else a fall
// behind, else delivered.
TEST(Delivery, ARunOfSeveralPortsIsToldByItsWorstEnd)
{
    using D = Delivery;
    const struct
    {
        std::vector<Delivery> ports;
        Delivery overall;
    } cases[] = {
        {{}, D::DELIVERED},
        {{D::DELIVERED, D::DELIVERED}, D::DELIVERED},
        {{D::DELIVERED, D::FELL_BEHIND}, D::FELL_BEHIND},
        {{D::FELL_BEHIND, D::FAILED, D::DELIVERED}, D::FAILED},
        {{D::FAILED, D::CANCELLED}, D::CANCELLED},
        {{D::CANCELLED, D::FELL_BEHIND}, D::CANCELLED},
        {{D::DELIVERED, D::UNCONFIRMED, D::FELL_BEHIND}, D::UNCONFIRMED},
        {{D::UNCONFIRMED, D::FAILED}, D::FAILED},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(OverallDelivery(cases[i].ports), cases[i].overall) << "case " << i;
}
