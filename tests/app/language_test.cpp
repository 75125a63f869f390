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
