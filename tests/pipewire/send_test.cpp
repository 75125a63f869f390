// tarvin-send through PipeWire's JACK library to the emulated instrument, on a private
// PipeWire daemon: what goes out arrives whole and paced, and a daemon that stalls, or
// another program sending, is never called a clean delivery.

#include <gtest/gtest.h>

#include <thread>

#include "tests/cli/cli_run.h"
#include "tests/support/hex_text.h"
#include "tests/support/instrument_process.h"
#include "tests/support/midi_source.h"
#include "tests/support/pipewire_server.h"

using std::chrono::milliseconds;
using std::chrono::seconds;

// Closer than any message of a paced transfer comes, even on a loaded machine; far above what
// held messages handed on together leave between them.
static constexpr const char* kMinimumGapMs = "50";

// The --json progress line of data message `k` (the header is message 1).
static std::string HandedOver(int k)
{
    return "\"command\":\"data\",\"message\":" + std::to_string(k) + ",";
}

class PipeWireSend : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(pipewire_.Start()); }

    void TearDown() override
    {
        if (HasFailure())
            std::cerr << "PipeWire's log:\n" << pipewire_.Log();
    }

    std::string Image(size_t length)
    {
        image_.resize(length);
        for (size_t k = 0; k < length; ++k)
            image_[k] = static_cast<unsigned char>(k * 13 + 1);
        const std::string text = HexFileText("", image_);
        return dir_.Write("image.hex", text);
    }

    // What the instrument receives of image_: bytes 4 and 5 carry the length.
    std::vector<unsigned char> SentImage() const
    {
        std::vector<unsigned char> sent = image_;
        sent[4] = static_cast<unsigned char>(sent.size() >> 8);
        sent[5] = static_cast<unsigned char>(sent.size());
        return sent;
    }

    void StartSend(ChildProcess& send, const std::vector<std::string>& args)
    {
        std::vector<std::string> all = {"send"};
        all.insert(all.end(), args.begin(), args.end());
        all.insert(all.end(), {"--completion-pause", "0"});
        ASSERT_TRUE(send.Start(TARVIN_SEND, all, true));
    }

    PipeWireServer pipewire_;
    TempDir dir_;
    std::vector<unsigned char> image_;
};

TEST_F(PipeWireSend, EverySettingArrivesWholeAndPaced)
{
    const struct
    {
        const char* packet;
        const char* interval;
        size_t length;
        int messages; // the header, the data messages and the trailer
    } cases[] = {
        // 521-byte messages, as fast as the updater sends them.
        {"256", "150", 1024, 6},
        {"64", "150", 600, 12},
        {"128", "250", 600, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.packet) + " bytes every " + c.interval + " ms");
        const std::string received = dir_.File("received.bin");
        InstrumentProcess instrument;
        ASSERT_TRUE(instrument.Start({"--output", received, "--timeout", "30", "--min-gap", kMinimumGapMs}));
        ChildProcess send;
        StartSend(send,
                  {Image(c.length), "--port", "Tarvin", "--packet", c.packet, "--interval", c.interval});
        EXPECT_EQ(send.WaitExit(seconds(30)), 0) << send.Output() << send.ErrorOutput();
        EXPECT_TRUE(Contains(send.Output(), ": delivered, sent " + std::to_string(c.length) + " bytes\n"))
            << send.Output();
        EXPECT_TRUE(Contains(send.Output(), "All " + std::to_string(c.messages) + " messages sent"))
            << send.Output();
        EXPECT_EQ(instrument.WaitExit(seconds(10)), 0) << instrument.Output();
        EXPECT_EQ(ReadFileBytes(received), SentImage());
    }
}

// The daemon stops mid-send, as one held up on a busy desktop does, for less than the time
// after which the sender gives up on it. PipeWire's JACK library reports no xrun, and loses
// or bunches the messages it held; whatever the instrument got, the sender says the service
// fell behind (status 5), never that the update was delivered cleanly.
TEST_F(PipeWireSend, AStallOfTheDaemonMidSendIsNeverCalledDelivered)
{
    for (const int stall_ms : {100, 300, 500}) {
        SCOPED_TRACE("stopped for " + std::to_string(stall_ms) + " ms");
        InstrumentProcess instrument;
        // It stays after a failed transfer, as a bootloader does: its port does not go away.
        ASSERT_TRUE(instrument.Start(
            {"--transfers", "2", "--timeout", "30", "--idle-timeout", "2", "--min-gap", kMinimumGapMs}));
        ChildProcess send;
        StartSend(send, {Image(2048), "--port", "Tarvin", "--packet", "64", "--interval", "150", "--json"});
        // Well into the data phase.
        ASSERT_TRUE(send.WaitForOutput(HandedOver(5), seconds(10))) << send.Output() << send.ErrorOutput();
        pipewire_.Pause();
        std::this_thread::sleep_for(milliseconds(stall_ms));
        ASSERT_TRUE(pipewire_.Resume());
        EXPECT_EQ(send.WaitExit(seconds(30)), 5) << send.Output() << send.ErrorOutput();
        EXPECT_TRUE(Contains(send.Output(), "\"outcome\":\"fell_behind\",\"status\":5,")) << send.Output();
        EXPECT_TRUE(
            Contains(send.ErrorOutput(), ": delivered, sent 2048 bytes; the MIDI service fell behind "))
            << send.ErrorOutput();
        // What the instrument made of it is recorded, not required: the daemon may lose nothing.
        std::cout << "stopped for " << stall_ms << " ms: the instrument says "
                  << testing::PrintToString(instrument.Verdicts()) << std::endl;
        instrument.Process().Stop();
    }
}

TEST_F(PipeWireSend, AnotherProgramSendingToTheInstrumentIsRefused)
{
    InstrumentProcess instrument;
    ASSERT_TRUE(instrument.Start({"--transfers", "2", "--timeout", "30", "--idle-timeout", "1"}));
    {
        MidiSource other("Other Sender", instrument.JackPortName());
        const CliResult refused = RunCli({"send", Image(256), "--port", "Tarvin", "--completion-pause", "0"});
        EXPECT_EQ(refused.status, 3) << refused.out << refused.err;
        EXPECT_TRUE(Contains(refused.err, "Another program (\"Other Sender:out\") is sending to \"" +
                                              instrument.JackPortName() + "\""))
            << refused.err;
        EXPECT_FALSE(Contains(refused.out, "delivered")) << refused.out;
    }
    // One that connects mid-send, between two messages, stops it.
    ChildProcess send;
    StartSend(send, {Image(256), "--port", "Tarvin", "--packet", "64", "--interval", "500", "--json"});
    ASSERT_TRUE(send.WaitForOutput(HandedOver(2), seconds(10))) << send.Output() << send.ErrorOutput();
    std::optional<int> status;
    {
        MidiSource other("Late Sender", instrument.JackPortName());
        status = send.WaitExit(seconds(10));
    }
    EXPECT_EQ(status, 4) << send.Output() << send.ErrorOutput();
    EXPECT_TRUE(Contains(send.ErrorOutput(), "Another program (\"Late Sender:out\") is sending to \"" +
                                                 instrument.JackPortName() + "\""))
        << send.ErrorOutput();
    EXPECT_TRUE(Contains(send.Output(), "\"outcome\":\"failed\",\"status\":4,")) << send.Output();
}
