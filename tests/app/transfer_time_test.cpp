// Status field 1 during a transfer and after it: message i of n with the time left, how
// long it took, where it stopped; field 0 keeps its own texts meanwhile.
#include "tests/app/updater_fixture.h"

#include <regex>

#include "app/ids.h"
#include "transfer/transfer.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

class TransferTimeTest : public UpdaterTest
{
protected:
    wxString Field1() { return Frame().GetStatusBar()->GetStatusText(1); }
    // 60,670 bytes: 237 data messages of 256 bytes, 239 messages in all.
    void LoadLargest() { Load(HexFile("largest.hex", 0x1000, std::vector<unsigned char>(60670, 0x5A))); }
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            Tick();
    }
};

TEST_F(TransferTimeTest, MessageOfAndTimeLeftCountDown)
{
    AddPort("Instrument");
    StartApp();
    LoadLargest();
    ASSERT_EQ(Field1(), "about 1 min 0 s");

    PressUpdate();
    // At the start, time left is the estimate: 240 intervals to the close (the fixture's pause is 0).
    EXPECT_EQ(Field1(), "Message 1 of 239, about 1 min 0 s left");
    const struct
    {
        int ticks;
        const char* text;
    } cases[] = {
        {1, "Message 2 of 239, about 1 min 0 s left"}, // 239 x 250 ms
        {1, "Message 3 of 239, about 1 min 0 s left"}, // 238 x 250 ms = 59.5 s
        {9, "Message 12 of 239, about 57 s left"},     // 229 x 250 ms
    };
    for (const auto& c : cases) {
        Ticks(c.ticks);
        EXPECT_EQ(Field1(), c.text);
        EXPECT_EQ(Status(), "Downloading...");
    }

    // A new interval counts from the next message; the estimate does not take the field.
    Choose(ID_INTERVAL_FIRST + 2);
    EXPECT_EQ(Field1(), "Message 12 of 239, about 57 s left");
    Tick();
    EXPECT_EQ(Field1(), "Message 13 of 239, about 1 min 54 s left"); // 228 x 500 ms
    EXPECT_TRUE(ArmedFor(Controller().TickArmedMs(), 500));
}

TEST_F(TransferTimeTest, TheLastStepsAndHowLongItTook)
{
    MidiCapture& port = AddPort("Instrument");
    StartApp();
    Load(HexFile("small.hex", 0x1000, std::vector<unsigned char>(1000, 0x5A))); // 4 data messages
    const auto before_press = steady_clock::now();
    PressUpdate();
    EXPECT_EQ(Field1(), "Message 1 of 6, about 2 s left"); // 7 x 250 ms to the close
    const auto after_press = steady_clock::now();
    const struct
    {
        const char* field1;
        const char* status;
    } cases[] = {
        {"Message 2 of 6, about 2 s left", "Downloading..."}, // 6 x 250 ms
        {"Message 3 of 6, about 1 s left", "Downloading..."},
        {"Message 4 of 6, about 1 s left", "Downloading..."},
        {"Message 5 of 6, about 1 s left", "Downloading..."}, // the exhausted tick, the trailer, the close
        {"Message 5 of 6, about 1 s left", "Downloading..."}, // exhausted: the trailer is next
        {"All 6 messages sent, finishing", "Downloading..."},
    };
    for (const auto& c : cases) {
        Tick();
        EXPECT_EQ(Field1(), c.field1);
        EXPECT_EQ(Status(), c.status);
    }
    ASSERT_TRUE(port.WaitFor(6, std::chrono::seconds(2)));

    const auto before_close = steady_clock::now();
    Tick(); // port closed; the fixture's pause is 0
    const auto after_close = steady_clock::now();
    EXPECT_EQ(Status(), "Download complete, sent 1000 bytes");
    // From the press to the outcome, as this test's own clock brackets it.
    std::smatch took;
    const std::string text = Field1().ToStdString();
    ASSERT_TRUE(std::regex_match(text, took, std::regex("Took (less than 1|[0-9]+) s"))) << text;
    const int seconds = took[1] == "less than 1" ? 0 : std::stoi(took[1]);
    auto rounded = [](steady_clock::duration d) {
        return int((std::chrono::duration_cast<milliseconds>(d).count() + 500) / 1000);
    };
    EXPECT_GE(seconds, rounded(before_close - after_press));
    EXPECT_LE(seconds, rounded(after_close - before_press));

    // It stays until the settings or the image change; then the estimate is back.
    RunFor(milliseconds(100));
    EXPECT_EQ(Field1(), text);
    Choose(ID_PACKET_FIRST); // 64 bytes: 16 data messages, 19 x 250 ms
    EXPECT_EQ(Field1(), "about 5 s");
}

// The pause for the instrument to finish is part of what the user waits for: the estimate
// says it apart, the time left and "Took" count it.
TEST_F(TransferTimeTest, ThePauseIsCounted)
{
    SetPause(2);
    AddPort("Instrument");
    StartApp();
    Choose(ID_INTERVAL_FIRST); // 150 ms
    Load(HexFile("small.hex", 0x1000, std::vector<unsigned char>(1000, 0x5A)));
    EXPECT_EQ(Field1(), "about 1 s + 2 s to finish"); // 7 x 150 ms, then the pause
    const auto press = steady_clock::now();
    PressUpdate();
    EXPECT_EQ(Field1(), "Message 1 of 6, about 3 s left");
    ASSERT_TRUE(RunUntil([&] { return Field1() == "All 6 messages sent, finishing" || !Controller().Busy(); },
                         std::chrono::seconds(5)));
    EXPECT_EQ(Field1(), "All 6 messages sent, finishing");
    ASSERT_TRUE(RunUntil([&] { return !Controller().Busy(); }, std::chrono::seconds(10)));
    const long long waited = std::chrono::duration_cast<milliseconds>(steady_clock::now() - press).count();
    EXPECT_EQ(Status(), "Download complete, sent 1000 bytes");
    EXPECT_GE(waited, 7 * 150 + 2000);
    const std::string text = Field1().ToStdString();
    std::smatch took;
    ASSERT_TRUE(std::regex_match(text, took, std::regex("Took ([0-9]+) s"))) << text;
    // Rounded to the nearest second, whatever the loop's own delays added.
    EXPECT_NEAR(std::stoi(took[1]), (waited + 500) / 1000, 1) << text << " after " << waited << " ms";
    EXPECT_GE(std::stoi(took[1]), 3) << text;
}

TEST_F(TransferTimeTest, CancelSaysWhereItStopped)
{
    AddPort("Instrument");
    StartApp();
    LoadLargest();
    PressUpdate();
    Ticks(11);
    ASSERT_EQ(Field1(), "Message 12 of 239, about 57 s left");
    PressUpdate(); // Cancel updating
    Tick();
    EXPECT_EQ(Status(), "Download aborted.");
    EXPECT_EQ(Field1(), "Stopped after 12 of 239 messages");

    LoadLargest();
    EXPECT_EQ(Field1(), "about 1 min 0 s");
}

// The fixed window is narrow: the longest countdown and field 0's text must both show whole.
TEST_F(TransferTimeTest, BothFieldsFitAtTheSlowestSettings)
{
    AddPort("Instrument");
    StartApp();
    LoadLargest();
    Choose(ID_PACKET_FIRST);       // 64 bytes
    Choose(ID_INTERVAL_FIRST + 2); // 500 ms
    wxStatusBar* bar = Frame().GetStatusBar();
    auto fits = [&](int field) {
        wxRect rect;
        bar->GetFieldRect(field, rect);
        return bar->GetTextExtent(bar->GetStatusText(field)).x <= rect.width;
    };
    PressUpdate();
    EXPECT_EQ(Field1(), "Message 1 of 950, about 7 min 56 s left");
    EXPECT_TRUE(fits(0) && fits(1));
    const int border = bar->GetStatusWidth(1);
    Tick();
    Tick();
    EXPECT_EQ(Field1(), "Message 3 of 950, about 7 min 55 s left"); // 949 x 500 ms
    EXPECT_EQ(bar->GetStatusWidth(1), border);                      // the border stays put
    PressUpdate();
    Tick();
    EXPECT_EQ(Status(), "Download aborted.");
    EXPECT_EQ(Field1(), "Stopped after 3 of 950 messages");
    EXPECT_TRUE(fits(0) && fits(1));
}

} // namespace
