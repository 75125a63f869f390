// The transfer driven one event at a time through the real application object, with
// every message received on a real MIDI port and compared with bytes written out here.
#include "tests/app/updater_fixture.h"

#include <thread>

#include "app/ids.h"
#include "firmware/Firmware.h"
#include "midi/midi_output.h"
#include "transfer/packet.h"
#include "transfer/transfer.h"

namespace {

class TransferStepsTest : public UpdaterTest
{
protected:
    TransferState State() { return Controller().State(); }
    bool PortOpen() { return Controller().PortOpen(); }
    bool IdleForm()
    {
        return Page().UpdateButton()->GetLabel() == "&Update Firmware" && Page().ExitButton()->IsEnabled() &&
               Page().FileMenu()->IsEnabled(wxID_OPEN) && !Controller().TickArmed();
    }
    bool BusyForm()
    {
        return Page().UpdateButton()->GetLabel() == "&Cancel updating" && !Page().ExitButton()->IsEnabled() &&
               !Page().FileMenu()->IsEnabled(wxID_OPEN);
    }
    // An image of n bytes at 0x1000 whose byte k is k's low byte, but for bytes 2 and 3.
    std::vector<unsigned char> Image(int n)
    {
        std::vector<unsigned char> bytes(n);
        for (int k = 0; k < n; ++k)
            bytes[k] = static_cast<unsigned char>(k);
        return bytes;
    }
    // Runs the ticks of a whole transfer that has started; returns how many there were.
    int TicksToIdle(int limit = 2000)
    {
        int ticks = 0;
        while (State() != TransferState::STATE_IDLE && ticks < limit) {
            Tick();
            ++ticks;
        }
        return ticks;
    }
};

// The values of the hex-ASCII characters of a message's payload.
Bytes Payload(const Bytes& message)
{
    Bytes values;
    for (size_t i = 8; i + 2 < message.size(); i += 2) {
        auto digit = [](unsigned char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
        values.push_back(static_cast<unsigned char>(digit(message[i]) * 16 + digit(message[i + 1])));
    }
    return values;
}

TEST_F(TransferStepsTest, WorkedExampleGoesOutByteForByte)
{
    MidiCapture& port = AddPort("Instrument");
    StartApp();
    Load(HexFile("eight.hex", 0x1000, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}));
    ASSERT_EQ(Status(), "File loaded: (8)");

    testing::internal::CaptureStdout();
    PressUpdate();
    EXPECT_EQ(State(), TransferState::STATE_DATA);
    EXPECT_TRUE(PortOpen());
    EXPECT_TRUE(BusyForm());
    EXPECT_EQ(Status(), "Downloading...");
    EXPECT_TRUE(Controller().TickArmed());
    EXPECT_TRUE(ArmedFor(Controller().TickArmedMs(), 250));
    EXPECT_EQ(Page().ProgressGauge()->GetRange(), 8);

    Tick(); // data
    EXPECT_EQ(State(), TransferState::STATE_DATA);
    EXPECT_EQ(Page().ProgressGauge()->GetValue(), 8);
    Tick(); // nothing left: no message
    EXPECT_EQ(State(), TransferState::STATE_TRAILER);
    Tick(); // trailer
    EXPECT_EQ(State(), TransferState::STATE_DONE);
    Tick(); // completion
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Firmware Header:\nFirmware Trailer:\n");

    EXPECT_EQ(State(), TransferState::STATE_IDLE);
    EXPECT_FALSE(PortOpen());
    EXPECT_TRUE(IdleForm());
    EXPECT_FALSE(Controller().Updating());
    EXPECT_EQ(Status(), "Download complete, sent 8 bytes");
    EXPECT_EQ(Page().ProgressGauge()->GetValue(), 8);

    ASSERT_TRUE(port.WaitFor(3, std::chrono::seconds(2)));
    const std::vector<Bytes> expected = {
        {0xF0, 0x04, 0x05, 0x01, 0x30, 0x30, 0x30, 0x36, 0x30, 0x34, 0x30,
         0x35, 0x30, 0x33, 0x30, 0x34, 0x30, 0x30, 0x30, 0x38, 0xF7},
        {0xF0, 0x04, 0x05, 0x02, 0x30, 0x31, 0x30, 0x38, 0x30, 0x31, 0x30, 0x32, 0x30,
         0x33, 0x30, 0x34, 0x30, 0x30, 0x30, 0x38, 0x30, 0x37, 0x30, 0x38, 0xF7},
        {0xF0, 0x04, 0x05, 0x03, 0x30, 0x32, 0x30, 0x32, 0x46, 0x46, 0x44, 0x45, 0xF7},
    };
    EXPECT_EQ(Received(port), expected);
    EXPECT_TRUE(boxes.empty());
}

// Sizes, counts and sequence numbers of the data messages for a few image lengths.
TEST_F(TransferStepsTest, DataMessagesFollowThePacketSize)
{
    struct Case
    {
        int length;
        int packet_menu_id;
        std::vector<int> sizes;
        std::vector<std::string> counts; // the count field as sent
    };
    const Case cases[] = {
        {600, ID_PACKET_FIRST + 2, {256, 256, 88}, {"00", "00", "58"}},
        {768, ID_PACKET_FIRST + 2, {256, 256, 256}, {"00", "00", "00"}},
        {1000, ID_PACKET_FIRST + 2, {256, 256, 256, 232}, {"00", "00", "00", "E8"}},
        {200, ID_PACKET_FIRST + 1, {128, 72}, {"80", "48"}},
        {130, ID_PACKET_FIRST, {64, 64, 2}, {"40", "40", "02"}},
    };
    MidiCapture& port = AddPort("Instrument");
    StartApp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        Menu(c.packet_menu_id);
        const std::vector<unsigned char> image = Image(c.length);
        Load(HexFile("image.hex", 0x1000, image));
        PressUpdate();
        // Ticks: one per data message, one with nothing left, the trailer, the completion.
        EXPECT_EQ(TicksToIdle(), int(c.sizes.size()) + 3);
        ASSERT_TRUE(port.WaitFor(c.sizes.size() + 2, std::chrono::seconds(2)));
        const std::vector<Bytes> got = Received(port);
        ASSERT_EQ(got.size(), c.sizes.size() + 2);

        std::vector<unsigned char> sent;
        for (size_t k = 0; k < c.sizes.size(); ++k) {
            const Bytes& m = got[k + 1];
            ASSERT_EQ(m.size(), size_t(c.sizes[k]) * 2 + 9);
            EXPECT_EQ(m[3], 0x02);
            char sequence[3];
            snprintf(sequence, sizeof sequence, "%02X", unsigned(k + 1));
            EXPECT_EQ(std::string(m.begin() + 4, m.begin() + 6), sequence);
            EXPECT_EQ(std::string(m.begin() + 6, m.begin() + 8), c.counts[k]);
            const Bytes payload = Payload(m);
            sent.insert(sent.end(), payload.begin(), payload.end());
        }
        // The image carries its own length at 0x1004, high byte first.
        std::vector<unsigned char> expected = image;
        expected[4] = static_cast<unsigned char>(c.length >> 8);
        expected[5] = static_cast<unsigned char>(c.length & 0xFF);
        EXPECT_EQ(sent, expected);
        EXPECT_EQ(got.back()[3], 0x03);
        EXPECT_EQ(Status(), wxString::Format("Download complete, sent %d bytes", c.length));
    }
}

TEST_F(TransferStepsTest, SequenceNumbersWrapAndRestartWithEachTransfer)
{
    MidiCapture& port = AddPort("Instrument");
    StartApp();
    Menu(ID_PACKET_FIRST); // 64 bytes: 300 data messages
    Load(HexFile("wrap.hex", 0x1000, Image(300 * 64)));
    for (int transfer = 0; transfer < 2; ++transfer) {
        PressUpdate();
        TicksToIdle();
        ASSERT_TRUE(port.WaitFor(302, std::chrono::seconds(3)));
        const std::vector<Bytes> got = Received(port);
        ASSERT_EQ(got.size(), 302u);
        EXPECT_EQ(std::string(got[0].begin() + 4, got[0].begin() + 6), "00");
        EXPECT_EQ(std::string(got[255].begin() + 4, got[255].begin() + 6), "FF");
        EXPECT_EQ(std::string(got[256].begin() + 4, got[256].begin() + 6), "00");
        EXPECT_EQ(std::string(got[257].begin() + 4, got[257].begin() + 6), "01");
        EXPECT_EQ(std::string(got[301].begin() + 3, got[301].begin() + 8), "\x03"
                                                                           "2D02");
    }
}

TEST_F(TransferStepsTest, CancelAbortsUntilTheTrailerHasLeft)
{
    struct Case
    {
        int ticks_before_cancel; // after the header
        size_t messages_sent;    // by then
        TransferState state_at_cancel;
        bool trailer_sent;
        int gauge_after_cancel; // a press after the trailer left leaves the bar as it is
        const char* status;
    };
    const Case cases[] = {
        {0, 1, TransferState::STATE_DATA, false, 0, "Download aborted."},
        {1, 2, TransferState::STATE_DATA, false, 0, "Download aborted."},
        {2, 2, TransferState::STATE_TRAILER, false, 0, "Download aborted."}, // the port is closed: no trailer
        {3, 3, TransferState::STATE_DONE, true, 8, "Download complete, sent 8 bytes"},
    };
    MidiCapture& port = AddPort("Instrument");
    StartApp();
    Load(HexFile("eight.hex", 0x1000, Image(8)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks_before_cancel);
        PressUpdate();
        for (int i = 0; i < c.ticks_before_cancel; ++i)
            Tick();
        ASSERT_EQ(State(), c.state_at_cancel);
        // A port closed within the period its last message was written in may drop it;
        // that message is not what this test is about.
        ASSERT_TRUE(port.WaitFor(c.messages_sent, std::chrono::seconds(2)));
        PressUpdate(); // cancel
        EXPECT_FALSE(PortOpen());
        EXPECT_FALSE(Controller().Updating());
        EXPECT_EQ(Page().ProgressGauge()->GetValue(), c.gauge_after_cancel);
        EXPECT_EQ(State(), c.state_at_cancel);
        EXPECT_EQ(Status(), "Downloading...");
        Tick();
        EXPECT_EQ(State(), TransferState::STATE_IDLE);
        EXPECT_TRUE(IdleForm());
        EXPECT_EQ(Status(), c.status);
        EXPECT_EQ(Page().ProgressGauge()->GetValue(), c.gauge_after_cancel);
        port.WaitFor(100, std::chrono::milliseconds(100));
        const std::vector<Bytes> got = Received(port);
        ASSERT_EQ(got.size(), c.messages_sent);
        EXPECT_EQ(got.back()[3] == 0x03, c.trailer_sent);
    }
}

TEST_F(TransferStepsTest, SettingsChosenDuringATransfer)
{
    MidiCapture& port = AddPort("Instrument");
    StartApp();
    Load(HexFile("image.hex", 0x1000, Image(600)));
    PressUpdate();
    Tick();                  // 256 bytes
    Menu(ID_PACKET_FIRST);   // 64 bytes from the next data message on
    Menu(ID_INTERVAL_FIRST); // 150 ms from the next arming on
    EXPECT_TRUE(ArmedFor(Controller().TickArmedMs(), 250));
    Tick();
    EXPECT_TRUE(ArmedFor(Controller().TickArmedMs(), 150));
    EXPECT_EQ(Page().ProgressGauge()->GetValue(), 256 + 64);
    while (State() == TransferState::STATE_DATA)
        Tick();
    Tick(); // trailer: the timer keeps the interval of the arming before
    Menu(ID_INTERVAL_FIRST + 2);
    EXPECT_EQ(State(), TransferState::STATE_DONE);
    EXPECT_TRUE(ArmedFor(Controller().TickArmedMs(), 150));
    Tick();
    ASSERT_TRUE(port.WaitFor(2 + 1 + 6, std::chrono::seconds(2)));
    std::vector<size_t> sizes;
    for (const Bytes& m : Received(port))
        sizes.push_back(m.size());
    // header, 256, then 64 × 5 and the last 24 bytes, trailer
    EXPECT_EQ(sizes, (std::vector<size_t>{21, 521, 137, 137, 137, 137, 137, 57, 13}));
}

// A transfer sends the image it started with to its end: a load while it runs (which the
// window refuses, made here through the controller itself) gives the next transfer another
// image or none, and changes no byte of this one's.
TEST_F(TransferStepsTest, LoadDuringATransferLeavesItsImageAlone)
{
    MidiCapture& port = AddPort("Instrument");
    StartApp();
    const std::string first = HexFile("first.hex", 0x1000, Image(600));
    const std::string other = HexFile("other.hex", 0x1000, std::vector<unsigned char>(100, 0xEE));
    Load(first);
    PressUpdate();
    TicksToIdle();
    ASSERT_TRUE(port.WaitFor(5, std::chrono::seconds(2)));
    const std::vector<Bytes> undisturbed = Received(port);

    struct Case
    {
        const char* what;
        std::string path;
        int length_after; // of the image loaded once the transfer is over
    };
    const Case cases[] = {
        {"another image", other, 100},
        {"a refused file", dir.File("missing.hex"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load(first);
        PressUpdate();
        Tick(); // the first 256 bytes
        Loaded().Load(c.path);
        TicksToIdle();
        EXPECT_EQ(Status(), "Download complete, sent 600 bytes");
        EXPECT_EQ(Loaded().Image().length, c.length_after);
        ASSERT_TRUE(port.WaitFor(5, std::chrono::seconds(2)));
        EXPECT_EQ(Received(port), undisturbed);
    }
}

TEST_F(TransferStepsTest, EventsThatDoNothing)
{
    AddPort("Instrument");
    StartApp();
    Load(HexFile("eight.hex", 0x1000, Image(8)));
    Controller().ProcessFirmwareEvent(FirmwareEvent::EVENT_TICK);
    Controller().ProcessFirmwareEvent(static_cast<FirmwareEvent>(7));
    EXPECT_EQ(State(), TransferState::STATE_IDLE);
    EXPECT_EQ(Status(), "File loaded: (8)");
    PressUpdate();
    for (TransferState state :
         {TransferState::STATE_DATA, TransferState::STATE_TRAILER, TransferState::STATE_DONE}) {
        while (State() != state)
            Tick();
        Controller().ProcessFirmwareEvent(FirmwareEvent::EVENT_START);
        Controller().ProcessFirmwareEvent(static_cast<FirmwareEvent>(-1));
        EXPECT_EQ(State(), state);
    }
}

TEST_F(TransferStepsTest, GaugeFollowsTheBytesHandedOut)
{
    AddPort("Instrument");
    StartApp();
    Load(HexFile("image.hex", 0x1000, Image(600)));
    PressUpdate();
    EXPECT_EQ(Page().ProgressGauge()->GetRange(), 600);
    std::vector<int> values;
    while (State() == TransferState::STATE_DATA) {
        Tick();
        values.push_back(Page().ProgressGauge()->GetValue());
    }
    EXPECT_EQ(values, (std::vector<int>{256, 512, 600, 600}));
    TicksToIdle();
    // A new transfer does not reset the value until its first data message.
    Load(HexFile("small.hex", 0x1000, Image(100)));
    PressUpdate();
    EXPECT_EQ(Page().ProgressGauge()->GetRange(), 100);
    Tick();
    EXPECT_EQ(Page().ProgressGauge()->GetValue(), 100);
}

} // namespace
