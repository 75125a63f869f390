// What the window tells beside the design's own texts: how long an update takes, and
// when the settings are too fast for a 5-pin MIDI cable.
#include "tests/app/updater_fixture.h"

#include "app/ids.h"

namespace {

class EstimateTest : public UpdaterTest
{
protected:
    wxString Estimate() { return Frame().GetStatusBar()->GetStatusText(1); }
};

TEST_F(EstimateTest, LargestImageAtTwoSettings)
{
    StartApp();
    EXPECT_EQ(Estimate(), "No firmware loaded"); // no default file here
    EXPECT_EQ(Status(), "Ready");

    Load(HexFile("largest.hex", 0x1000, std::vector<unsigned char>(60670, 0x5A)));
    EXPECT_EQ(Status(), "File loaded: (60670)");
    EXPECT_EQ(Estimate(), "about 1 min 0 s"); // 237 data messages: 240 x 250 ms to the close

    Choose(ID_PACKET_FIRST);                   // 64 bytes
    Choose(ID_INTERVAL_FIRST + 2);             // 500 ms
    EXPECT_EQ(Estimate(), "about 7 min 56 s"); // 948 data messages: 951 x 500 ms
    // The settings line and the status line say what they always said.
    EXPECT_EQ(Page().SettingsLine()->GetLabel(), "One packet of 64 firmware bytes per 500 ms");
    EXPECT_EQ(Status(), "File loaded: (60670)");

    // The pause for the instrument to finish, said apart, and whole in the fixed window.
    SetPause(shipped_pause_seconds);
    Menu(ID_INTERVAL_FIRST + 2);
    EXPECT_EQ(Estimate(), "about 7 min 56 s + 5 s to finish");
    wxStatusBar* bar = Frame().GetStatusBar();
    wxRect field;
    bar->GetFieldRect(1, field);
    EXPECT_LE(bar->GetTextExtent(Estimate()).x, field.width);

    // A failed load leaves no image to estimate.
    Load(HexFile("low.hex", 0x0F00, {1, 2, 3}));
    EXPECT_EQ(Status(), "Error: File contains low-address data.");
    EXPECT_EQ(Estimate(), "No firmware loaded");
}

TEST_F(EstimateTest, DefaultFileIsEstimatedAtStartUp)
{
    PlaceDefaultFirmware(":1010000000000000000000000000000000000000E0\n:00000001FF\n");
    StartApp();
    EXPECT_EQ(Status(), "Ready");
    EXPECT_EQ(Estimate(), "about 1 s"); // 1 data message: 4 x 250 ms
}

// 256 bytes every 150 ms is the one choice a cable cannot carry: 521 bytes take 166.7 ms.
TEST_F(EstimateTest, WireNoteOnlyWhenACableCannotKeepUp)
{
    StartApp();
    RunFor(std::chrono::milliseconds(100));
    const struct
    {
        int size_id;
        int interval_id;
        bool note;
    } cases[] = {
        {ID_PACKET_LAST, ID_INTERVAL_FIRST + 1, false},  // 256 / 250, as at start
        {ID_PACKET_LAST, ID_INTERVAL_FIRST, true},       // 256 / 150
        {ID_PACKET_FIRST + 1, ID_INTERVAL_FIRST, false}, // 128 / 150
        {ID_PACKET_LAST, ID_INTERVAL_FIRST, true},       {ID_PACKET_LAST, ID_INTERVAL_FIRST + 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size_id << " " << c.interval_id);
        Choose(c.size_id);
        Choose(c.interval_id);
        EXPECT_EQ(Page().WireNote()->IsShown(), c.note);
        EXPECT_EQ(Frame().GetSizer()->IsShown(Page().WireNote()), c.note);
        if (c.note) {
            // Wrapped to the window's width.
            wxString text = Page().WireNote()->GetLabel();
            text.Replace("\n", " ");
            EXPECT_EQ(text, "USB only: too fast for a 5-pin MIDI cable. "
                            "For a MIDI cable, choose 250 ms or 128-byte packets.");
        }
        // Everything still fits in the fixed window.
        const int bottom = Page().ProgressGauge()->GetRect().GetBottom();
        EXPECT_LE(bottom, Frame().GetClientSize().GetHeight());
        EXPECT_LE(Page().WireNote()->GetRect().GetRight(), Frame().GetClientSize().GetWidth());
        EXPECT_EQ(Page().SettingsLine()->GetLabel().StartsWith("One packet of "), true);
    }
}

} // namespace
