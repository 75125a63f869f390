// The transfer engine on its own, driven step by step as a window or a command line would,
// sending to an output that records what it is handed.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/transfer/engine_fixture.h"
#include "tests/instrument/wire_text.h"

namespace {

// What a step is expected to report.
struct Expected
{
    TransferOutcome outcome;
    Command command;
    int bytes_sent;
    int message;
    int messages;
    int next_delay_ms;
};

} // namespace

static void ExpectSteps(const std::vector<TransferStep>& steps, const std::vector<Expected>& expected)
{
    ASSERT_EQ(steps.size(), expected.size());
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        EXPECT_EQ(steps[i].outcome, expected[i].outcome);
        EXPECT_EQ(steps[i].command, expected[i].command);
        EXPECT_EQ(steps[i].bytes_sent, expected[i].bytes_sent);
        EXPECT_EQ(steps[i].message, expected[i].message);
        EXPECT_EQ(steps[i].messages, expected[i].messages);
        EXPECT_EQ(steps[i].next_delay_ms, expected[i].next_delay_ms);
        EXPECT_TRUE(steps[i].error.empty());
    }
}

TEST(TransferEngine, WorkedExampleStepByStep)
{
    const auto image = LoadedImage(kExampleImage, 0xFFFFFFDE, 0x03, 0x04);
    std::ostringstream console;
    RecordingOutput output;
    output.console = &console;
    TransferEngine engine;
    engine.packets.console = &console;

    const std::vector<TransferStep> steps = RunTransfer(engine, *image, output);
    ExpectSteps(steps, {
                           {TransferOutcome::STEP_SENT, Command::CMD_HEADER, 0, 1, 3, 250},
                           {TransferOutcome::STEP_SENT, Command::CMD_DATA, 8, 2, 3, 250},
                           {TransferOutcome::STEP_WAITED, Command::CMD_NONE, 8, 2, 3, 250},
                           {TransferOutcome::STEP_SENT, Command::CMD_TRAILER, 8, 3, 3, 250},
                           {TransferOutcome::STEP_FINISHED, Command::CMD_NONE, 8, 3, 3, -1},
                       });
    EXPECT_EQ(steps.back().length, 8);
    EXPECT_EQ(output.sent, (std::vector<WireBytes>{kExampleHeader, kExampleData, kExampleTrailer}));
    EXPECT_EQ(output.closes, 1);
    EXPECT_EQ(engine.state(), TransferState::STATE_IDLE);
    EXPECT_FALSE(engine.updating());
    // Each console line is out before its message is handed over.
    EXPECT_EQ(output.console_at_send, (std::vector<std::string>{"Firmware Header:\n", "Firmware Header:\n",
                                                                "Firmware Header:\nFirmware Trailer:\n"}));
}

TEST(TransferEngine, StatesAlongATransfer)
{
    const auto image = LoadedImage(Counting(8));
    RecordingOutput output;
    TransferEngine engine;
    EXPECT_EQ(engine.state(), TransferState::STATE_IDLE);
    engine.Start(*image, output);
    EXPECT_EQ(engine.state(), TransferState::STATE_DATA);
    EXPECT_TRUE(engine.updating());
    const TransferState states[] = {TransferState::STATE_DATA, TransferState::STATE_TRAILER,
                                    TransferState::STATE_DONE, TransferState::STATE_IDLE};
    for (TransferState state : states) {
        engine.Tick();
        EXPECT_EQ(engine.state(), state);
    }
    EXPECT_EQ(output.closes, 1);
}

// Data messages for each packet size: sequence and count as they go on the wire, and the
// payloads, read apart from the encoder, add up to the image.
TEST(TransferEngine, DataMessagesFollowThePacketSize)
{
    struct Case
    {
        int length;
        int packet_size;
        std::vector<std::string> sequence_and_count; // of each data message
        const char* trailer_sequence;
    };
    const Case cases[] = {
        {1000, 256, {"0100", "0200", "0300", "04E8"}, "05"},
        {600, 256, {"0100", "0200", "0358"}, "04"},
        {768, 256, {"0100", "0200", "0300"}, "04"},
        {600, 128, {"0180", "0280", "0380", "0480", "0558"}, "06"},
        {600, 64, {"0140", "0240", "0340", "0440", "0540", "0640", "0740", "0840", "0940", "0A18"}, "0B"},
        {130, 64, {"0140", "0240", "0302"}, "04"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " bytes at " + std::to_string(c.packet_size));
        const WireBytes bytes = Counting(c.length);
        const auto image = LoadedImage(bytes);
        RecordingOutput output;
        TransferEngine engine;
        engine.settings.packet_size = c.packet_size;
        const std::vector<TransferStep> steps = RunTransfer(engine, *image, output);

        const size_t data = c.sequence_and_count.size();
        // The start, one tick per data message, one with nothing left, the trailer, the close.
        EXPECT_EQ(steps.size(), data + 4);
        EXPECT_EQ(steps.back().outcome, TransferOutcome::STEP_FINISHED);
        EXPECT_EQ(steps.back().messages, int(data) + 2);
        ASSERT_EQ(output.sent.size(), data + 2);
        EXPECT_EQ(SequenceAndCount(output.sent.front()), "0006");
        WireBytes sent;
        for (size_t k = 0; k < data; ++k) {
            const WireBytes& m = output.sent[k + 1];
            EXPECT_EQ(WireBytes(m.begin(), m.begin() + 4), Bytes("F0 04 05 02"));
            EXPECT_EQ(SequenceAndCount(m), c.sequence_and_count[k]);
            const WireBytes payload = Payload(m);
            sent.insert(sent.end(), payload.begin(), payload.end());
        }
        EXPECT_EQ(sent, bytes);
        EXPECT_EQ(output.sent.back(),
                  Message(0x03, std::string(c.trailer_sequence) + "02" + "5A3C")); // checksum 0x5A3C
    }
}

TEST(TransferEngine, SequenceNumbersWrapAndRestartWithEachTransfer)
{
    // 300 data messages of 64 bytes.
    const auto image = LoadedImage(Counting(300 * 64));
    RecordingOutput output;
    TransferEngine engine;
    engine.settings.packet_size = 64;
    for (int transfer = 0; transfer < 2; ++transfer) {
        SCOPED_TRACE(transfer);
        output.sent.clear();
        RunTransfer(engine, *image, output);
        ASSERT_EQ(output.sent.size(), 302u);
        EXPECT_EQ(SequenceAndCount(output.sent[0]), "0006");
        EXPECT_EQ(SequenceAndCount(output.sent[1]), "0140");
        EXPECT_EQ(SequenceAndCount(output.sent[255]), "FF40");
        EXPECT_EQ(SequenceAndCount(output.sent[256]), "0040");
        EXPECT_EQ(SequenceAndCount(output.sent[257]), "0140");
        EXPECT_EQ(output.sent[301], Bytes("F0 04 05 03 32 44 30 32 35 41 33 43 F7")); // "2D"
    }
}

// A size counts from the next data message, an interval from the next arming; the step
// after the trailer keeps the delay armed before it.
TEST(TransferEngine, SettingsChangedDuringATransfer)
{
    const auto image = LoadedImage(Counting(600));
    RecordingOutput output;
    TransferEngine engine;
    std::vector<TransferStep> steps{engine.Start(*image, output)};
    steps.push_back(engine.Tick()); // 256 bytes
    engine.settings = {64, 150};
    while (engine.state() != TransferState::STATE_TRAILER)
        steps.push_back(engine.Tick());
    steps.push_back(engine.Tick()); // the trailer
    engine.settings.interval_ms = 500;
    steps.push_back(engine.Tick());
    ExpectSteps(steps, {
                           {TransferOutcome::STEP_SENT, Command::CMD_HEADER, 0, 1, 5, 250},
                           {TransferOutcome::STEP_SENT, Command::CMD_DATA, 256, 2, 5, 250},
                           {TransferOutcome::STEP_SENT, Command::CMD_DATA, 320, 3, 9, 150},
                           {TransferOutcome::STEP_SENT, Command::CMD_DATA, 384, 4, 9, 150},
                           {TransferOutcome::STEP_SENT, Command::CMD_DATA, 448, 5, 9, 150},
                           {TransferOutcome::STEP_SENT, Command::CMD_DATA, 512, 6, 9, 150},
                           {TransferOutcome::STEP_SENT, Command::CMD_DATA, 576, 7, 9, 150},
                           {TransferOutcome::STEP_SENT, Command::CMD_DATA, 600, 8, 9, 150},
                           {TransferOutcome::STEP_WAITED, Command::CMD_NONE, 600, 8, 9, 150},
                           {TransferOutcome::STEP_SENT, Command::CMD_TRAILER, 600, 9, 9, 150},
                           {TransferOutcome::STEP_FINISHED, Command::CMD_NONE, 600, 9, 9, -1},
                       });
    std::vector<size_t> sizes;
    for (const WireBytes& m : output.sent)
        sizes.push_back(m.size());
    EXPECT_EQ(sizes, (std::vector<size_t>{21, 521, 137, 137, 137, 137, 137, 57, 13}));
}

// The count field has one byte: no size outside 1 to 256 reaches the wire.
TEST(TransferEngine, PacketSizeOutsideTheFormatIsBroughtInside)
{
    struct Case
    {
        int packet_size;
        const char* first_sequence_and_count;
        size_t data_messages;
    };
    const Case cases[] = {{1000, "0100", 2}, {257, "0100", 2}, {0, "0101", 300}, {-64, "0101", 300}};
    const auto image = LoadedImage(Counting(300));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.packet_size);
        RecordingOutput output;
        TransferEngine engine;
        engine.settings.packet_size = c.packet_size;
        RunTransfer(engine, *image, output);
        ASSERT_EQ(output.sent.size(), c.data_messages + 2);
        EXPECT_EQ(SequenceAndCount(output.sent[1]), c.first_sequence_and_count);
    }
}

// Whatever packet size is asked for, no message grows past the largest one.
TEST(TransferEngine, NoMessageIsLongerThanTheLargest)
{
    std::vector<int> sizes = {-64, 0, 1, 2, 255, 256, 257, 1000};
    for (const SettingChoice& choice : kPacketSizeChoices)
        sizes.push_back(choice.value);
    const auto image = LoadedImage(Counting(600));
    for (int size : sizes) {
        SCOPED_TRACE(size);
        RecordingOutput output;
        TransferEngine engine;
        engine.settings.packet_size = size;
        RunTransfer(engine, *image, output);
        size_t longest = 0;
        for (const WireBytes& message : output.sent)
            longest = std::max(longest, message.size());
        EXPECT_LE(longest, size_t(kLargestMessageBytes));
        if (size >= MAX_PACKET_DATA_SIZE)
            EXPECT_EQ(longest, size_t(kLargestMessageBytes));
    }
}

TEST(TransferEngine, CancelAtEachState)
{
    struct Case
    {
        int ticks_before_cancel; // after the start; -1: no transfer started
        TransferState state_at_cancel;
        bool aborts;
        TransferOutcome next;
        size_t messages_sent; // in all
    };
    // 8 bytes: header, one data message, trailer.
    const Case cases[] = {
        {-1, TransferState::STATE_IDLE, false, TransferOutcome::STEP_NONE, 0},
        {0, TransferState::STATE_DATA, true, TransferOutcome::STEP_CANCELLED, 1},
        {1, TransferState::STATE_DATA, true, TransferOutcome::STEP_CANCELLED, 2},
        {2, TransferState::STATE_TRAILER, true, TransferOutcome::STEP_CANCELLED, 2}, // no trailer
        {3, TransferState::STATE_DONE, false, TransferOutcome::STEP_FINISHED,
         3}, // the trailer has left: it completes
    };
    const auto image = LoadedImage(Counting(8));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks_before_cancel);
        RecordingOutput output;
        TransferEngine engine;
        if (c.ticks_before_cancel >= 0)
            engine.Start(*image, output);
        for (int i = 0; i < c.ticks_before_cancel; ++i)
            engine.Tick();
        ASSERT_EQ(engine.state(), c.state_at_cancel);

        EXPECT_EQ(engine.Cancel(), c.aborts);
        // The port closes at the cancel itself; the state waits for the next tick.
        EXPECT_EQ(output.closes, c.ticks_before_cancel >= 0 ? 1 : 0);
        EXPECT_FALSE(engine.updating());
        EXPECT_EQ(engine.state(), c.state_at_cancel);

        // The output is not touched again: a program ending mid-update lets it go after
        // the cancel, and may cancel once more on the way out.
        EXPECT_EQ(engine.Cancel(), c.aborts);
        const TransferStep next = engine.Tick();
        EXPECT_EQ(next.outcome, c.next);
        EXPECT_EQ(next.next_delay_ms, -1);
        if (c.next != TransferOutcome::STEP_NONE) {
            // What went out, of the whole transfer as planned.
            EXPECT_EQ(next.message, int(c.messages_sent));
            EXPECT_EQ(next.messages, 3);
        }
        EXPECT_EQ(engine.state(), TransferState::STATE_IDLE);
        EXPECT_EQ(engine.Tick().outcome, TransferOutcome::STEP_NONE);
        EXPECT_EQ(output.sent.size(), c.messages_sent);
        EXPECT_EQ(output.closes, c.ticks_before_cancel >= 0 ? 1 : 0);
    }
}

TEST(TransferEngine, OutputFailureAtEachStep)
{
    struct Case
    {
        const char* what;
        int fail_on_send;
        bool fail_on_close;
        size_t failing_step; // 0 is the start
        size_t messages_sent;
        const char* error;
    };
    // 8 bytes: header, one data message, trailer.
    const Case cases[] = {
        {"header", 1, false, 0, 0, "The output failed at message 1."},
        {"data", 2, false, 1, 1, "The output failed at message 2."},
        {"trailer", 3, false, 3, 2, "The output failed at message 3."},
        {"close", 0, true, 4, 3, "The output failed to close."},
    };
    const auto image = LoadedImage(Counting(8));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingOutput output;
        output.fail_on_send = c.fail_on_send;
        output.fail_on_close = c.fail_on_close;
        TransferEngine engine;
        const std::vector<TransferStep> steps = RunTransfer(engine, *image, output);

        ASSERT_EQ(steps.size(), c.failing_step + 1);
        EXPECT_EQ(steps.back().outcome, TransferOutcome::STEP_FAILED);
        EXPECT_EQ(steps.back().error, c.error);
        // The report counts what went out of the whole transfer as planned.
        EXPECT_EQ(steps.back().message, int(c.messages_sent));
        EXPECT_EQ(steps.back().messages, 3);
        EXPECT_EQ(steps.back().next_delay_ms, -1);
        EXPECT_EQ(engine.state(), TransferState::STATE_IDLE);
        EXPECT_FALSE(engine.updating());
        EXPECT_GE(output.closes, 1); // closed after the failure, or tried to
        EXPECT_EQ(output.sent.size(), c.messages_sent);
        EXPECT_EQ(engine.Tick().outcome, TransferOutcome::STEP_NONE);

        // The engine is ready for the next transfer.
        RecordingOutput next;
        EXPECT_EQ(RunTransfer(engine, *image, next).back().outcome, TransferOutcome::STEP_FINISHED);
        EXPECT_EQ(next.sent.size(), 3u);
    }
}

// The close after the trailer, at its step or at a cancel, fails. Only a service that stopped
// answering with the trailer not known to be still queued leaves open whether it left.
TEST(TransferEngine, FailedCloseAfterTheTrailerSaysWhatIsKnown)
{
    const struct
    {
        const char* what;
        bool cancel; // in STATE_DONE, before the close's own step
        TransferErrorKind kind;
        int not_taken;
        bool unconfirmed;
        int message; // what went out
    } cases[] = {
        {"not answered", false, TransferErrorKind::NotResponding, 0, true, 3},
        {"not answered at a cancel", true, TransferErrorKind::NotResponding, 0, true, 3},
        {"not answered, trailer still queued", false, TransferErrorKind::NotResponding, 1, false, 2},
        {"service died", false, TransferErrorKind::Service, 1, false, 2},
        {"library failed", true, TransferErrorKind::Library, 0, false, 3},
    };
    const auto image = LoadedImage(Counting(8)); // header, one data message, trailer
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingOutput output;
        output.fail_on_close = true;
        output.close_error = c.kind;
        output.not_taken = c.not_taken;
        TransferEngine engine;
        engine.Start(*image, output);
        for (int i = 0; i < 3; ++i)
            engine.Tick();
        ASSERT_EQ(engine.state(), TransferState::STATE_DONE);
        if (c.cancel)
            EXPECT_FALSE(engine.Cancel());
        const TransferStep step = engine.Tick();
        EXPECT_EQ(step.outcome, TransferOutcome::STEP_FAILED);
        EXPECT_EQ(step.unconfirmed, c.unconfirmed);
        EXPECT_EQ(step.error, "The output failed to close.");
        EXPECT_EQ(step.message, c.message);
        EXPECT_EQ(step.messages, 3);
        EXPECT_EQ(step.next_delay_ms, -1);
        // Closed once: a close the service did not answer is not tried again.
        EXPECT_EQ(output.closes, 1);
        EXPECT_EQ(engine.state(), TransferState::STATE_IDLE);
        EXPECT_FALSE(engine.updating());
        // The next transfer knows nothing of it.
        RecordingOutput next;
        const std::vector<TransferStep> steps = RunTransfer(engine, *image, next);
        EXPECT_EQ(steps.back().outcome, TransferOutcome::STEP_FINISHED);
        EXPECT_FALSE(steps.back().unconfirmed);
    }
}

// The output took messages that its MIDI service, gone or stopped, never passed on: a
// failure or a cancel reports only those that went out.
TEST(TransferEngine, EndedTransferCountsOnlyWhatTheServiceTook)
{
    const struct
    {
        const char* what;
        bool cancel; // else the next message fails
    } cases[] = {{"failure", false}, {"cancel", true}};
    const auto image = LoadedImage(Counting(1000)); // header, 4 data messages, trailer
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingOutput output;
        TransferEngine engine;
        engine.Start(*image, output);
        for (int i = 0; i < 3; ++i)
            engine.Tick();
        ASSERT_EQ(output.sent.size(), 4u);
        output.not_taken = 2;
        TransferStep step;
        if (c.cancel) {
            EXPECT_TRUE(engine.Cancel());
            step = engine.Tick();
            EXPECT_EQ(step.outcome, TransferOutcome::STEP_CANCELLED);
        } else {
            output.fail_on_send = 5;
            step = engine.Tick();
            EXPECT_EQ(step.outcome, TransferOutcome::STEP_FAILED);
        }
        EXPECT_EQ(step.message, 2);
        EXPECT_EQ(step.messages, 6);
        // The next transfer counts afresh.
        output.not_taken = 0;
        output.fail_on_send = 0;
        EXPECT_EQ(RunTransfer(engine, *image, output).back().message, 6);
    }
}

TEST(TransferEngine, RefusedStartSendsNothingAndClosesThePort)
{
    // What the window holds when no file loaded: an empty image. A length with no bytes
    // behind it is no image either.
    Firmware nothing_loaded, length_alone;
    length_alone.length = 16;
    for (const Firmware* image : {&nothing_loaded, &length_alone}) {
        RecordingOutput output;
        TransferEngine engine;
        const TransferStep step = engine.Start(*image, output);
        EXPECT_EQ(step.outcome, TransferOutcome::STEP_REFUSED);
        EXPECT_EQ(step.next_delay_ms, -1);
        EXPECT_TRUE(output.sent.empty());
        EXPECT_EQ(output.closes, 1);
        EXPECT_EQ(engine.state(), TransferState::STATE_IDLE);
        EXPECT_FALSE(engine.updating());
    }
}

TEST(TransferEngine, StartDuringATransferDoesNothing)
{
    const auto image = LoadedImage(Counting(600));
    RecordingOutput output, other;
    TransferEngine engine;
    engine.Start(*image, output);
    engine.Tick();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(engine.Start(*image, other).outcome, TransferOutcome::STEP_NONE);
        EXPECT_EQ(engine.state(), TransferState::STATE_DATA);
        EXPECT_TRUE(other.sent.empty());
        engine.Tick();
    }
    EXPECT_EQ(engine.packets.sequence, 4);
    EXPECT_EQ(output.sent.size(), 4u);
}

// Several instruments at once: one image, an engine and an output for each, stepped in turn.
TEST(TransferEngine, EnginesShareOneImage)
{
    const WireBytes bytes = Counting(1000);
    const auto image = LoadedImage(bytes);
    RecordingOutput outputs[2];
    TransferEngine engines[2];
    engines[1].settings.packet_size = 64;
    engines[0].Start(*image, outputs[0]);
    engines[1].Start(*image, outputs[1]);
    while (engines[0].state() != TransferState::STATE_IDLE ||
           engines[1].state() != TransferState::STATE_IDLE) {
        engines[0].Tick();
        engines[1].Tick();
    }
    const size_t data_messages[] = {4, 16};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(outputs[i].sent.size(), data_messages[i] + 2);
        WireBytes sent;
        for (size_t k = 1; k <= data_messages[i]; ++k) {
            const WireBytes payload = Payload(outputs[i].sent[k]);
            sent.insert(sent.end(), payload.begin(), payload.end());
        }
        EXPECT_EQ(sent, bytes);
    }
}
