// The window at the display's scale and the user's text size, in each language it speaks:
// every text of its controls and status line is shown whole and every control lies within
// the frame, read from the real window as an update of the largest image goes. The scale
// comes from the environment the toolkit starts in (GDK_SCALE, GDK_DPI_SCALE): ctest runs
// these tests once at each (tests/app/CMakeLists.txt).

#include <clocale>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include <wx/dcclient.h>
#include <wx/gauge.h>
#include <wx/translation.h>

#include "firmware/Firmware.h"
#include "tests/app/updater_fixture.h"
#include "tests/support/user_language.h"

namespace {

// What a field or a control takes beyond its text: the status bar's margins on both sides.
constexpr int kFieldMargins = 10;

class WindowFitTest : public UpdaterTest, public testing::WithParamInterface<const char*>
{
protected:
    WindowFitTest() { wxFileTranslationsLoader::AddCatalogLookupPathPrefix(TARVIN_LOCALE_DIR); }
    ~WindowFitTest() override { std::setlocale(LC_ALL, saved_locale_.c_str()); }

    // Every shown control's text within its client area and the control within the frame's;
    // every status field's text within its field. `when` names the moment in a failure.
    void ExpectAllFits(const char* when)
    {
        SCOPED_TRACE(when);
        TarvinFrame& frame = Frame();
        // Laid out as the user sees it: the sizer has placed what the last change showed.
        RunFor(std::chrono::milliseconds(50));
        const wxRect client(wxPoint(0, 0), frame.GetClientSize());
        for (wxWindow* child : frame.GetChildren()) {
            if (!child->IsShown() || child->IsTopLevel() || child == frame.GetStatusBar())
                continue;
            const wxString text = wxControl::RemoveMnemonics(child->GetLabel());
            EXPECT_TRUE(client.Contains(child->GetRect()))
                << "\"" << text << "\" at " << Describe(child->GetRect()) << " in " << Describe(client);
            if (!dynamic_cast<wxStaticText*>(child) && !dynamic_cast<wxButton*>(child))
                continue;
            wxClientDC dc(child);
            dc.SetFont(child->GetFont());
            const wxSize need = dc.GetMultiLineTextExtent(text);
            const wxSize room = child->GetClientSize();
            // Each line's extent is rounded up to whole pixels; the label sets its lines at
            // the font's own spacing, up to a pixel a line closer.
            const int rounding = int(text.Freq('\n'));
            EXPECT_TRUE(need.x <= room.x && need.y - rounding <= room.y)
                << "\"" << text << "\" needs " << Describe(need) << " of " << Describe(room);
        }
        wxStatusBar* bar = frame.GetStatusBar();
        ASSERT_NE(bar, nullptr);
        for (int field = 0; field < bar->GetFieldsCount(); ++field) {
            wxRect rect;
            ASSERT_TRUE(bar->GetFieldRect(field, rect));
            const wxString text = bar->GetStatusText(field);
            const wxSize need = bar->GetTextExtent(text);
            EXPECT_LE(need.x + kFieldMargins, rect.width) << "field " << field << ": \"" << text << "\"";
            EXPECT_LE(need.y, rect.height) << "field " << field << ": \"" << text << "\"";
            EXPECT_LE(rect.GetRight(), bar->GetClientSize().x) << "field " << field;
        }
    }

    // Ticks until the transfer is over and its outcome shown.
    void RunToTheEnd()
    {
        for (int i = 0; i < 1000 && Controller().State() != TransferState::STATE_IDLE; ++i)
            Tick();
        ASSERT_TRUE(RunUntil([&] { return !Controller().Busy(); }, std::chrono::seconds(10)));
    }

    static std::string Describe(const wxSize& size)
    {
        return std::to_string(size.x) + " x " + std::to_string(size.y);
    }
    static std::string Describe(const wxRect& rect)
    {
        return Describe(rect.GetSize()) + " at (" + std::to_string(rect.x) + ", " + std::to_string(rect.y) +
               ")";
    }

    // The measured sizes, for the log: the frame, the line of the status and each text.
    void Report(const char* when)
    {
        TarvinFrame& frame = Frame();
        std::ostringstream out;
        out << "[extents] " << Scale() << " " << GetParam() << " " << when << ": frame "
            << Describe(frame.GetSize()) << ", client " << Describe(frame.GetClientSize());
        wxStatusBar* bar = frame.GetStatusBar();
        for (int field = 0; field < bar->GetFieldsCount(); ++field) {
            wxRect rect;
            bar->GetFieldRect(field, rect);
            out << ", field " << field << " " << bar->GetTextExtent(bar->GetStatusText(field)).x << " of "
                << rect.width;
        }
        std::cout << out.str() << std::endl;
    }

    static std::string Scale()
    {
        const char* scale = std::getenv("GDK_SCALE");
        const char* dpi = std::getenv("GDK_DPI_SCALE");
        return std::string("GDK_SCALE=") + (scale ? scale : "1") + " GDK_DPI_SCALE=" + (dpi ? dpi : "1");
    }

private:
    std::string saved_locale_ = std::setlocale(LC_ALL, nullptr);
};

TEST_P(WindowFitTest, LongestTextsFitTheWindow)
{
    AddPort("Instrument");
    const UserLanguage language(GetParam());
    ASSERT_TRUE(language.Ready()) << "localedef could not make " << GetParam();
    StartApp();
    TarvinFrame& frame = Frame();
    const UpdaterWindowPage page(frame);
    // The scale asked for is the one the window has.
    if (const char* scale = std::getenv("GDK_SCALE"))
        ASSERT_EQ(frame.GetContentScaleFactor(), std::atof(scale));

    // Never smaller than the design's window at this scale, and fixed: a layout moves nothing.
    const wxSize size = frame.GetSize();
    EXPECT_GE(size.x, frame.FromDIP(400));
    EXPECT_GE(size.y, frame.FromDIP(300));
    EXPECT_EQ(frame.GetMinSize(), size);
    EXPECT_EQ(frame.GetMaxSize(), size);
    // With no firmware file yet, the way to load one is whole, broken between words.
    const wxString invitation = page.FileLine()->GetLabel();
    EXPECT_TRUE(invitation.Contains(wxStripMenuCodes(_("&Open...")))) << invitation;
    EXPECT_FALSE(invitation.EndsWith(wxString::FromUTF8("\u2026"))) << invitation;
    ExpectAllFits("at start");
    Report("at start");

    // A file that cannot be opened: its reason broken over the file line's most lines.
    Load(dir.File("a firmware file whose long name is still shown whole, missing.hex"));
    ExpectAllFits("a file that cannot be opened");

    // The largest image, then settings that a cable cannot carry: the note under them.
    Load(HexFile("largest.hex", FIRMWARE_START, Bytes(FIRMWARE_MAX_LENGTH, 0x5A)));
    ASSERT_TRUE(page.FileLine()->GetLabel().Contains("60670")) << page.FileLine()->GetLabel();
    frame.ApplySettings(256, 150);
    ASSERT_TRUE(page.WireNote()->IsShown());
    ExpectAllFits("the largest image, too fast for a cable");

    // Most messages at the longest interval: the widest countdown, the Cancel label.
    frame.ApplySettings(64, 500);
    PressUpdate();
    for (int i = 0; i < 3; ++i)
        Tick();
    ASSERT_EQ(Controller().State(), TransferState::STATE_DATA);
    EXPECT_TRUE(page.UpdateButton()->GetLabel() != page.ExitButton()->GetLabel());
    ExpectAllFits("during the longest update");
    Report("during the longest update");
    PressUpdate();
    RunToTheEnd();
    ExpectAllFits("cancelled");

    // The whole image, to its outcome.
    frame.ApplySettings(256, 250);
    PressUpdate();
    RunToTheEnd();
    ASSERT_TRUE(Status().Contains("60670")) << Status();
    ExpectAllFits("the largest image sent");
    Report("the largest image sent");

    // A file that may be incomplete: the note under the file line.
    Load(dir.Write("cut.hex", ":0410000001020304E2\n:02100400AABB85\n"));
    ASSERT_TRUE(page.FileNote()->IsShown());
    ExpectAllFits("a doubtful file");
    EXPECT_EQ(frame.GetSize(), size);
}

INSTANTIATE_TEST_SUITE_P(Languages, WindowFitTest,
                         testing::Values("en_US", "de_DE", "fr_FR", "es_ES", "it_IT", "ja_JP"));

} // namespace
