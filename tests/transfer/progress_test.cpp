#include <gtest/gtest.h>

#include "transfer/pacing.h"
#include "transfer/progress.h"

static TransferStep Step(TransferOutcome outcome, Command command, int message, int messages)
{
    TransferStep step;
    step.outcome = outcome;
    step.command = command;
    step.message = message;
    step.messages = messages;
    return step;
}

// Time left is whole intervals to the close of the port, and the pause for the instrument to
// finish, so at the header it is the whole estimate.
TEST(Progress, TimeLeftCountsIntervalsToTheCloseAndThePause)
{
    const struct
    {
        TransferStep step;
        int interval;
        int pause_ms;
        int steps;
        const char* text;
    } cases[] = {
        {Step(TransferOutcome::STEP_SENT, Command::CMD_HEADER, 1, 239), 250, 0, 240,
         "Message 1 of 239, about 1 min 0 s left"},
        {Step(TransferOutcome::STEP_SENT, Command::CMD_HEADER, 1, 239), 250, 5000, 240,
         "Message 1 of 239, about 1 min 5 s left"},
        {Step(TransferOutcome::STEP_SENT, Command::CMD_DATA, 12, 239), 250, 5000, 229,
         "Message 12 of 239, about 1 min 2 s left"},
        {Step(TransferOutcome::STEP_SENT, Command::CMD_DATA, 238, 239), 250, 0, 3,
         "Message 238 of 239, about 1 s left"},
        {Step(TransferOutcome::STEP_WAITED, Command::CMD_NONE, 238, 239), 250, 5000, 2,
         "Message 238 of 239, about 6 s left"},
        // Once everything is sent, no time is told.
        {Step(TransferOutcome::STEP_SENT, Command::CMD_TRAILER, 239, 239), 250, 5000, 1,
         "All 239 messages sent, finishing"},
        {Step(TransferOutcome::STEP_SENT, Command::CMD_HEADER, 1, 950), 500, 0, 951,
         "Message 1 of 950, about 7 min 56 s left"},
        // A smallest image: header, one data message, trailer.
        {Step(TransferOutcome::STEP_SENT, Command::CMD_HEADER, 1, 3), 150, 0, 4,
         "Message 1 of 3, about 1 s left"},
        // The close and the ends that stop short: the words the window's field and tarvin-send's
        // line both show.
        {Step(TransferOutcome::STEP_FINISHED, Command::CMD_NONE, 239, 239), 250, 5000, 0,
         "All 239 messages sent, finishing"},
        {Step(TransferOutcome::STEP_CANCELLED, Command::CMD_NONE, 12, 239), 250, 5000, 0,
         "Stopped after 12 of 239 messages"},
        {Step(TransferOutcome::STEP_FAILED, Command::CMD_NONE, 0, 239), 250, 5000, 0,
         "Stopped after 0 of 239 messages"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StepsToClose(c.step), c.steps);
        EXPECT_EQ(ProgressText(c.step, c.interval, c.pause_ms), c.text);
    }
    // At the header the time left is the estimate.
    EXPECT_EQ(TimeLeftMs(cases[1].step, 250, 5000), SendingMs(60670, 256, 250) + 5000);
}

TEST(Progress, EstimateSaysThePauseApart)
{
    EXPECT_EQ(EstimateText(SendingMs(4096, 256, 250), 5), "about 5 s + 5 s to finish"); // 19 x 250 ms
    EXPECT_EQ(EstimateText(SendingMs(60670, 64, 500), 5), "about 7 min 56 s + 5 s to finish");
    EXPECT_EQ(EstimateText(SendingMs(0, 64, 150), 0), "less than 1 s"); // 3 x 150 ms, no pause
}

TEST(Progress, AfterTheTransfer)
{
    EXPECT_EQ(TookText(64750), "Took 1 min 5 s");
    EXPECT_EQ(TookText(8400), "Took 8 s");
    EXPECT_EQ(TookText(120), "Took less than 1 s");
    EXPECT_EQ(StoppedText(12, 239), "Stopped after 12 of 239 messages");
    EXPECT_EQ(StoppedText(0, 239), "Stopped after 0 of 239 messages");
}
