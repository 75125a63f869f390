/*
 * Checks the progress and result texts of a transfer and the count of intervals behind them.
 * Hand-built steps go through StepsToTrailer and ProgressText, so no transfer has to run, and the
 * count at the header must agree with NominalTransferMs.
 */
#include <gtest/gtest.h>

#include "transfer/pacing.h"
#include "transfer/progress.h"

static TransferStep Step(TransferOutcome outcome, int command, int message, int messages)
{
    TransferStep step;
    step.outcome = outcome;
    step.command = command;
    step.message = message;
    step.messages = messages;
    return step;
}

// Time left is whole intervals to the trailer, so at the header it is the estimate itself.
TEST(Progress, TimeLeftCountsIntervalsToTheTrailer)
{
    const struct
    {
        TransferStep step;
        int interval;
        // After a sent header or data message this is messages - message + 1, as in 239 - 12 + 1 =
        // 228; the wait after message 238 leaves 1, the trailer 0.
        int steps;
        // Seconds round to the nearest: 2 x 250 = 500 ms reads as 1 s, 3 x 150 = 450 ms as less
        // than 1 s.
        const char* text;
    } cases[] = {
        {Step(STEP_SENT, CMD_HEADER, 1, 239), 250, 239, "Message 1 of 239, about 1 min 0 s left"},
        {Step(STEP_SENT, CMD_DATA, 12, 239), 250, 228, "Message 12 of 239, about 57 s left"},
        {Step(STEP_SENT, CMD_DATA, 238, 239), 250, 2, "Message 238 of 239, about 1 s left"},
        {Step(STEP_WAITED, 0, 238, 239), 250, 1, "Message 238 of 239, less than 1 s left"},
        {Step(STEP_SENT, CMD_TRAILER, 239, 239), 250, 0, "All 239 messages sent, finishing"},
        {Step(STEP_SENT, CMD_HEADER, 1, 950), 500, 950, "Message 1 of 950, about 7 min 55 s left"},
        // A smallest image: header, one data message, trailer.
        {Step(STEP_SENT, CMD_HEADER, 1, 3), 150, 3, "Message 1 of 3, less than 1 s left"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StepsToTrailer(c.step), c.steps);
        EXPECT_EQ(ProgressText(c.step, c.interval), c.text);
    }
    // 60670 bytes fill 237 messages of 256, the last one partly; header and trailer make 239, so
    // both sides are 59750 ms.
    EXPECT_EQ(NominalTransferMs(60670, 256, 250), StepsToTrailer(cases[0].step) * 250LL);
}

TEST(Progress, AfterTheTransfer)
{
    EXPECT_EQ(TookText(59750), "Took 1 min 0 s");
    EXPECT_EQ(TookText(8400), "Took 8 s");
    EXPECT_EQ(TookText(120), "Took less than 1 s");
    EXPECT_EQ(StoppedText(12, 239), "Stopped after 12 of 239 messages");
    EXPECT_EQ(StoppedText(0, 239), "Stopped after 0 of 239 messages");
}
