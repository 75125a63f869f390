// The window in the user's language: its controls, menus, status line and boxes, the core's
// texts in it, and the toolkit's own words, read from the real window under a German locale.

#include <clocale>

#include <wx/translation.h>

#include "app/ids.h"
#include "tests/app/updater_fixture.h"
#include "tests/support/user_language.h"

class WindowLanguageTest : public UpdaterTest
{
protected:
    WindowLanguageTest()
    {
        // Where the build compiled the catalogues; an installed updater finds them from its
        // own folder, the test program is elsewhere.
        wxFileTranslationsLoader::AddCatalogLookupPathPrefix(TARVIN_LOCALE_DIR);
    }
    // The process's locale as the other tests had it: the window set the user's.
    ~WindowLanguageTest() override { std::setlocale(LC_ALL, saved_locale_.c_str()); }

private:
    std::string saved_locale_ = std::setlocale(LC_ALL, nullptr);
};

TEST_F(WindowLanguageTest, GermanDesktopGetsAGermanWindow)
{
    AddPort("Instrument");
    const UserLanguage german("de_DE");
    ASSERT_TRUE(german.Ready()) << "localedef could not make de_DE.UTF-8 (Debian package: locales)";
    StartApp();
    TarvinFrame& frame = Frame();
    const UpdaterWindowPage page(frame);

    EXPECT_EQ(Status(), "Bereit");
    EXPECT_EQ(page.DeviceLine()->GetLabel(), "Gerät: Instrument");
    EXPECT_EQ(page.SettingsLine()->GetLabel(), "Ein Paket mit 256 Firmware-Bytes alle 250 ms");
    EXPECT_EQ(page.UpdateButton()->GetLabel(), "Firmware &aktualisieren");
    EXPECT_EQ(page.ExitButton()->GetLabel(), "&Beenden");
    EXPECT_EQ(frame.GetStatusBar()->GetStatusText(1), "Keine Firmware geladen");

    wxMenuBar* bar = frame.GetMenuBar();
    ASSERT_EQ(bar->GetMenuCount(), 4u);
    const char* const menus[] = {"&Datei", "&Gerät", "&Timing", "&Hilfe"};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(bar->GetMenuLabel(i), wxString::FromUTF8(menus[i]));
    const struct
    {
        int id;
        const char* label;
    } items[] = {
        {ID_OPEN, "Ö&ffnen...\tCtrl+O"},
        {ID_UPDATE_FIRMWARE, "Firmware &aktualisieren\tCtrl+U"},
        {ID_RESCAN_PORTS, "MIDI-Ports neu suchen\tF5"},
        {ID_CHECK_INTERFACE, "MIDI-&Interface prüfen..."},
        {ID_EXPORT, "&Exportieren...\tCtrl+E"},
        {ID_PACKET_FIRST, "  64 Bytes  (Viertel)"},
        {ID_INTERVAL_FIRST + 2, "500 ms  (Langsam)"},
        {ID_ABOUT, "Ü&ber"},
        {ID_HELP_LINE_BASE + 1, "So aktualisieren Sie die Firmware:"},
    };
    for (const auto& item : items)
        EXPECT_EQ(bar->GetLabel(item.id), wxString::FromUTF8(item.label)) << item.id;

    // The core's estimate, composed from the catalogue's templates.
    Load(HexFile("image.hex", 0x1000, Bytes(1024, 0x11)));
    EXPECT_EQ(frame.GetStatusBar()->GetStatusText(1), "ca. 2 s");

    // A doubtful file: the box, the core's doubt and the outcome in the status line.
    Load(dir.Write("cut.hex", ":0410000001020304E2\n:02100400AABB85\n"));
    box_answers = {wxID_NO};
    PressUpdate();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Trotzdem senden?");
    EXPECT_TRUE(boxes[0].message.StartsWith(
        wxString::FromUTF8("Diese Datei ist möglicherweise unvollständig oder fehlerhaft:\n\ndie Datei hat "
                           "keinen End-of-File-Record "
                           "und wurde daher vielleicht abgeschnitten: 2 Zeilen gelesen")))
        << boxes[0].message;
    EXPECT_EQ(Status(), "Es wurde nichts gesendet.");

    // The toolkit's own words come from its catalogue (Debian: wx3.2-i18n).
    EXPECT_EQ(wxGetTranslation("Cancel"), "Abbrechen");
}

// The window's size is fixed: in every language the longest texts of each place fit it,
// read from the real window as an update goes (its time field at its widest mid-update).
class WindowFitTest : public WindowLanguageTest, public testing::WithParamInterface<const char*>
{
protected:
    // Whether the status bar's field shows `text` whole.
    static testing::AssertionResult FieldShows(wxStatusBar* bar, int field)
    {
        wxRect rect;
        bar->GetFieldRect(field, rect);
        const wxString text = bar->GetStatusText(field);
        const int width = bar->GetTextExtent(text).x;
        if (width + 6 <= rect.width)
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << "\"" << text << "\" takes " << width << " px of a field of " << rect.width;
    }
};

TEST_P(WindowFitTest, LongestTextsFitTheFixedWindow)
{
    AddPort("Instrument");
    const UserLanguage language(GetParam());
    ASSERT_TRUE(language.Ready()) << "localedef could not make " << GetParam();
    StartApp();
    TarvinFrame& frame = Frame();
    const UpdaterWindowPage page(frame);
    ASSERT_NE(page.SettingsLine()->GetLabel(), "One packet of 256 firmware bytes per 250 ms");
    const int room = frame.GetClientSize().x - 20;
    const auto line_fits = [&](const wxString& text) {
        const int width = page.DeviceLine()->GetTextExtent(text).x;
        return width <= room
                   ? testing::AssertionSuccess()
                   : testing::AssertionFailure() << "\"" << text << "\" takes " << width << " px of " << room;
    };
    EXPECT_TRUE(line_fits(page.SettingsLine()->GetLabel()));
    // With no firmware file yet, the way to load one is whole, broken between words.
    const wxString invitation = page.FileLine()->GetLabel();
    EXPECT_TRUE(invitation.Contains(wxStripMenuCodes(_("&Open...")))) << invitation;
    EXPECT_FALSE(invitation.EndsWith(wxString::FromUTF8("\u2026"))) << invitation;
    for (const wxString& line : wxSplit(invitation, '\n', '\0'))
        EXPECT_TRUE(line_fits(line));
    frame.Layout();
    EXPECT_LE(page.ProgressGauge()->GetRect().GetBottom(), frame.GetClientSize().y);
    EXPECT_TRUE(
        line_fits(wxString::Format(_("Device: %s"), _("choose the instrument's port in the Device menu"))));
    // The button's fixed width holds both its labels, with room for its border.
    wxButton* button = page.UpdateButton();
    for (const wxString& label : {_("&Update Firmware"), _("&Cancel updating")}) {
        const int width = button->GetTextExtent(wxControl::RemoveMnemonics(label)).x;
        EXPECT_LE(width + 16, button->GetSize().x) << label;
    }

    // Five-digit byte counts and two-digit message numbers, sent at once tick by tick.
    Load(HexFile("image.hex", 0x1000, Bytes(10000, 0x22)));
    wxStatusBar* bar = frame.GetStatusBar();
    EXPECT_TRUE(FieldShows(bar, 1)) << "the estimate";
    PressUpdate();
    for (int i = 0; i < 3; ++i)
        Tick();
    ASSERT_EQ(Controller().State(), TransferState::STATE_DATA);
    EXPECT_TRUE(FieldShows(bar, 0)) << "the state during an update";
    EXPECT_TRUE(FieldShows(bar, 1)) << "the progress";
    for (int i = 0; i < 100 && Controller().State() != TransferState::STATE_IDLE; ++i)
        Tick();
    ASSERT_TRUE(RunUntil([&] { return !Controller().Busy(); }, std::chrono::seconds(5)));
    EXPECT_TRUE(Status().Contains("10000")) << Status();
    EXPECT_TRUE(FieldShows(bar, 0)) << "the outcome";
    EXPECT_TRUE(FieldShows(bar, 1)) << "the time taken";
}

INSTANTIATE_TEST_SUITE_P(Languages, WindowFitTest,
                         testing::Values("de_DE", "fr_FR", "es_ES", "it_IT", "ja_JP"));
