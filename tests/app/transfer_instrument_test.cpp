// Whole transfers paced by the real timer and event loop, received and judged by the
// emulated instrument in its own process.
#include "tests/app/updater_fixture.h"

#include "app/ids.h"
#include "tests/support/instrument_process.h"
#include "transfer/transfer.h"

namespace {

// One transfer to run: the image length in bytes and the menu commands that set packet size and
// interval before it starts.
struct InstrumentCase
{
    // Becomes the last part of the test's name, so it must be unique in the list and hold only
    // letters, digits or underscores.
    const char* name;
    int length;
    int packet_menu_id;
    int interval_menu_id;
};

// googletest finds this by argument-dependent lookup and prints the name in failures instead of
// the struct's raw bytes.
void PrintTo(const InstrumentCase& c, std::ostream* os)
{
    *os << c.name;
}

class TransferInstrumentTest : public UpdaterTest, public testing::WithParamInterface<InstrumentCase>
{
};

TEST_P(TransferInstrumentTest, InstrumentVerifiesTheImage)
{
    const InstrumentCase& c = GetParam();
    InstrumentProcess instrument;
    const std::string received = dir.File("received.bin");
    // The instrument goes first, so that its port can be in the list the application makes at
    // start-up.
    ASSERT_TRUE(instrument.Start({"--output", received, "--timeout", "30"}));
    StartApp();
    Menu(c.packet_menu_id);
    Menu(c.interval_menu_id);

    // Recognisable bytes that are not the same at every place.
    std::vector<unsigned char> image(c.length);
    // k * 7 alone repeats every 256 bytes; adding k / 256 shifts each block by one, so byte 0 is 0
    // but byte 256 is 1. A packet repeated or out of place then shows in the comparison.
    for (int k = 0; k < c.length; ++k)
        image[k] = static_cast<unsigned char>((k * 7 + k / 256) & 0xFF);
    Load(HexFile("image.hex", 0x1000, image));
    ASSERT_EQ(Status(), wxString::Format("File loaded: (%d)", c.length));

    Press(Page().UpdateButton());
    ASSERT_TRUE(
        RunUntil([&] { return Controller().State() == TransferState::STATE_IDLE; }, std::chrono::minutes(4)));
    EXPECT_EQ(Status(), wxString::Format("Download complete, sent %d bytes", c.length));
    EXPECT_TRUE(boxes.empty());

    const std::optional<int> exit = instrument.WaitExit(std::chrono::seconds(10));
    ASSERT_TRUE(exit.has_value());
    EXPECT_EQ(*exit, 0) << instrument.Output();
    ASSERT_EQ(instrument.Verdicts().size(), 1u);
    // rfind with position 0 tests only for the prefix, so the verdict may go on after the byte
    // count.
    EXPECT_EQ(instrument.Verdicts()[0].rfind("PASS: received " + std::to_string(c.length) + " bytes", 0), 0u)
        << instrument.Verdicts()[0];

    std::vector<unsigned char> expected = image;
    // The image arrives with its own length at offsets 4 and 5, high byte first: 600 is 0x0258, so
    // 0x02 then 0x58. The condition keeps both writes inside the vector.
    if (c.length > 5) {
        expected[4] = static_cast<unsigned char>(c.length >> 8);
        expected[5] = static_cast<unsigned char>(c.length & 0xFF);
    }
    EXPECT_EQ(ReadFileBytes(received), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Images, TransferInstrumentTest,
    testing::Values(InstrumentCase{"WorkedExampleSize", 8, ID_PACKET_LAST, ID_INTERVAL_FIRST},
                    InstrumentCase{"SixHundredBytes", 600, ID_PACKET_LAST, ID_INTERVAL_FIRST},
                    InstrumentCase{"ThreeFullPackets", 768, ID_PACKET_LAST, ID_INTERVAL_FIRST},
                    InstrumentCase{"QuarterPackets", 1000, ID_PACKET_FIRST, ID_INTERVAL_FIRST},
                    InstrumentCase{"HalfPackets", 1000, ID_PACKET_FIRST + 1, ID_INTERVAL_FIRST},
                    // The largest image at the largest packets: 237 data messages in 36 s,
                    // where 64-byte packets would take 948 and two and a half minutes.
                    InstrumentCase{"Largest", 60670, ID_PACKET_LAST, ID_INTERVAL_FIRST}),
    [](const testing::TestParamInfo<InstrumentCase>& info) { return std::string(info.param.name); });

} // namespace
