/*
 * Starts the application through the fixture and compares its menus, item by item, with tables of
 * expected rows. ExpectMenu does the comparing for the File, Timing, Help and Device menus, and
 * DeviceRows adds the fixed tail to the port rows. Tests that need MIDI ports create them before
 * StartApp, because they check the list the window has right after starting. Where behaviour
 * matters as well as layout, Choose picks an item by id and the test then reads the marks, the
 * device index or the device line.
 */
#include "tests/app/updater_fixture.h"

#include <cstdio>

#include <jack/jack.h>
#include <wx/stockitem.h>

namespace {

// One menu entry as built: labels are UTF-8 and exact, blanks and accelerators included.
struct MenuRow
{
    int id;
    const char* label;
    wxItemKind kind;
    bool enabled;
    // False for a normal item or a separator too, since neither can carry a mark.
    bool checked;
};
// Shared by the tables below; separators are compared like other items, so their number and places
// count.
const MenuRow separator = {wxID_SEPARATOR, "", wxITEM_SEPARATOR, true, false};

// Walks the toolkit's item list and the rows in step, so order matters. The ASSERT macros return
// from this function alone: after a fatal mismatch here the calling test still runs on.
void ExpectMenu(wxMenu* menu, const std::vector<MenuRow>& rows)
{
    ASSERT_NE(menu, nullptr);
    const wxMenuItemList& items = menu->GetMenuItems();
    // Must come before the loop: equal sizes are what keep rows[i] within bounds.
    ASSERT_EQ(items.size(), rows.size());
    size_t i = 0;
    for (wxMenuItem* item : items) {
        const MenuRow& row = rows[i];
        // All rows fail at the same source lines, so the trace adds the position and id that tell
        // them apart.
        SCOPED_TRACE(testing::Message() << "item " << i << " (" << row.id << ")");
        EXPECT_EQ(item->GetId(), row.id);
        EXPECT_EQ(item->GetItemLabel(), wxString::FromUTF8(row.label));
        EXPECT_EQ(item->GetKind(), row.kind);
        EXPECT_EQ(item->IsEnabled(), row.enabled);
        // IsChecked is asked of checkable items alone; the others count as unchecked without the
        // call.
        EXPECT_EQ(item->IsCheckable() && item->IsChecked(), row.checked);
        // Items with a stock id get the toolkit's stock help text in place of an empty one.
        if (!wxIsStockID(row.id))
            EXPECT_EQ(item->GetHelp(), "");
        // A row has no place for a submenu, so an item that opens one fails here.
        EXPECT_EQ(item->GetSubMenu(), nullptr);
        ++i;
    }
}

using MenusTest = UpdaterTest;

TEST_F(MenusTest, MenuBarHoldsFourMenus)
{
    StartApp();
    wxMenuBar* bar = Frame().GetMenuBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->HasFlag(wxMB_DOCKABLE));
    // Fatal, because the lookups by index below need all four menus to be there.
    ASSERT_EQ(bar->GetMenuCount(), 4u);
    EXPECT_EQ(bar->GetMenuLabel(0), "&File");
    EXPECT_EQ(bar->GetMenuLabel(1), "&Device");
    EXPECT_EQ(bar->GetMenuLabel(2), "&Timing");
    EXPECT_EQ(bar->GetMenuLabel(3), "&Help");
    // Compares pointers, not contents: the page hands out the very menus that sit in the bar, so
    // later tests may reach them through Page().
    EXPECT_EQ(bar->GetMenu(1), Page().DeviceMenu());
    EXPECT_EQ(bar->GetMenu(2), Page().TimingMenu());
}

TEST_F(MenusTest, FileMenu)
{
    StartApp();
    wxMenu* file = Frame().GetMenuBar()->GetMenu(0);
    ExpectMenu(file, {
                         {5000, "&Open...\tCtrl+O", wxITEM_NORMAL, true, false},
                         // Enabled while the loaded file has warnings or doubts to show.
                         {950, "Load &Warnings...", wxITEM_NORMAL, false, false},
                         {951, "&Export...\tCtrl+E", wxITEM_NORMAL, true, false},
                         separator,
                         {5003, "&Update Firmware\tCtrl+U", wxITEM_NORMAL, true, false},
                         separator,
                         {5006, "E&xit\tCtrl+Q", wxITEM_NORMAL, true, false},
                     });
    // The text after the tab is taken as a real accelerator.
    const struct
    {
        int id;
        int key;
    } accelerators[] = {{5000, 'O'}, {951, 'E'}, {5003, 'U'}, {5006, 'Q'}};
    for (const auto& a : accelerators) {
        SCOPED_TRACE(a.id);
        // GetAccel returns a new entry that the caller owns, or null if the label has no
        // accelerator; the unique_ptr frees it.
        std::unique_ptr<wxAcceleratorEntry> accel(file->FindItem(a.id)->GetAccel());
        ASSERT_NE(accel, nullptr);
        EXPECT_EQ(accel->GetFlags(), wxACCEL_CTRL);
        EXPECT_EQ(accel->GetKeyCode(), a.key);
    }
}

TEST_F(MenusTest, TimingMenu)
{
    StartApp();
    // The two headings are disabled normal items. A run of radio items forms one group and the
    // items between end it, so 703 and 802 can both be marked.
    ExpectMenu(Page().TimingMenu(), {
                                        {700, "Packet size:", wxITEM_NORMAL, false, false},
                                        {701, "  64 bytes  (Quarter)", wxITEM_RADIO, true, false},
                                        {702, "128 bytes  (Half)", wxITEM_RADIO, true, false},
                                        {703, "256 bytes  (Normal)", wxITEM_RADIO, true, true},
                                        separator,
                                        {800, "Timing interval:", wxITEM_NORMAL, false, false},
                                        {801, "150 ms  (Fast)", wxITEM_RADIO, true, false},
                                        {802, "250 ms  (Normal)", wxITEM_RADIO, true, true},
                                        {803, "500 ms  (Slow)", wxITEM_RADIO, true, false},
                                    });
}

// A mark moved in one group leaves the other group's mark where it was.
TEST_F(MenusTest, TimingMenuHasTwoIndependentRadioGroups)
{
    StartApp();
    wxMenu* timing = Page().TimingMenu();
    // Collects the marked ids in menu order, packet size before interval. Comparing the whole list
    // also proves that each group has exactly one mark.
    auto marks = [&] {
        std::vector<int> checked;
        for (int id : {701, 702, 703, 801, 802, 803})
            if (timing->IsChecked(id))
                checked.push_back(id);
        return checked;
    };
    // From the starting marks 703 and 802, this moves the first to 701 and must leave 802 alone.
    Choose(701);
    EXPECT_EQ(marks(), (std::vector<int>{701, 802}));
    Choose(803);
    EXPECT_EQ(marks(), (std::vector<int>{701, 803}));
    Choose(702);
    EXPECT_EQ(marks(), (std::vector<int>{702, 803}));
    Choose(801);
    EXPECT_EQ(marks(), (std::vector<int>{702, 801}));
}

TEST_F(MenusTest, HelpMenu)
{
    StartApp();
    ExpectMenu(
        Frame().GetMenuBar()->GetMenu(3),
        {
            {5014, "&About", wxITEM_NORMAL, true, false},
            separator,
            {901, "To update firmware:", wxITEM_NORMAL, true, false},
            separator,
            {903, "   Make sure the Tarvin is connected via USB. If not using USB, make sure that",
             wxITEM_NORMAL, true, false},
            // Linux's build: "Mac" only on macOS.
            {904, "a MIDI output device is connected to your computer, and that there is a connection",
             wxITEM_NORMAL, true, false},
            {905, "between the Tarvin's MIDI In and your interface's MIDI out. Put your device into ",
             wxITEM_NORMAL, true, false},
            {906, "\"bootloader mode\" as follows:", wxITEM_NORMAL, true, false},
            {907, "   1) Make sure the power switch is off", wxITEM_NORMAL, true, false},
            {908, "   2) Power on the unit while holding down the MASTER button", wxITEM_NORMAL, true, false},
            {909, "   3) Press the PRESET button to confirm", wxITEM_NORMAL, true, false},
            {910, "   4) Launch this application, select the appropriate MIDI device, and press Update",
             wxITEM_NORMAL, true, false},
            separator,
            separator,
        });
}

using DeviceMenuTest = UpdaterTest;

// The ports, then what always follows them.
std::vector<MenuRow> DeviceRows(std::vector<MenuRow> ports)
{
    // The vector was passed by value, so the caller's rows stay as they were. The order of these
    // calls is the order in the menu: three ports give six rows.
    ports.push_back(separator);
    ports.push_back({600, "Rescan MIDI Ports\tF5", wxITEM_NORMAL, true, false});
    ports.push_back({601, "Check MIDI &Interface...", wxITEM_NORMAL, true, false});
    return ports;
}

// JACK lists a port as "Client:Port"; each capture port is a client of its own name. Check
// items, as the window may choose none.
TEST_F(DeviceMenuTest, OneItemPerPortFirstChecked)
{
    AddPort("Alpha");
    AddPort("Beta");
    AddPort("Gamma");
    StartApp();
    ExpectMenu(Page().DeviceMenu(), DeviceRows({
                                        {501, "Alpha:Alpha", wxITEM_CHECK, true, true},
                                        {502, "Beta:Beta", wxITEM_CHECK, true, false},
                                        {503, "Gamma:Gamma", wxITEM_CHECK, true, false},
                                    }));
    std::unique_ptr<wxAcceleratorEntry> accel(Page().DeviceMenu()->FindItem(600)->GetAccel());
    ASSERT_NE(accel, nullptr);
    // F5 works without a modifier key, unlike the Ctrl accelerators of the File menu.
    EXPECT_EQ(accel->GetFlags(), wxACCEL_NORMAL);
    EXPECT_EQ(accel->GetKeyCode(), WXK_F5);
    // The index counts from 0 and the ids from 501, so index 0 is the checked item 501.
    EXPECT_EQ(Frame().Devices().Index(), 0);
    EXPECT_EQ(Page().DeviceLine()->GetLabel(), "Device: Alpha");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DeviceMenuTest, NoPortGivesOneDisabledItem)
{
    StartApp();
    // The placeholder takes the first port's id, 501, but is a normal item and so can't be
    // checked.
    ExpectMenu(Page().DeviceMenu(), DeviceRows({{501, "(No devices found)", wxITEM_NORMAL, false, false}}));
    EXPECT_EQ(Frame().Devices().Index(), -1);
    EXPECT_EQ(Page().DeviceLine()->GetLabel(), "Device: (No devices found)");
    EXPECT_TRUE(boxes.empty());
    // A click on the greyed item does nothing.
    Choose(501);
    // Had the click been taken as a port choice, 501 would have meant index 0; -1 stands for no
    // device.
    EXPECT_EQ(Frame().Devices().Index(), -1);
    EXPECT_EQ(Page().DeviceLine()->GetLabel(), "Device: (No devices found)");
}

TEST_F(DeviceMenuTest, NonAsciiPortNameDecodedFromUtf8)
{
    // The literal is split because a hex escape takes in all the hex digits that follow: unsplit,
    // the "c" of "code" would be read as part of \xAF.
    AddPort("Synth\xC3\xA9 \xC3\x9Cn\xC3\xAF"
            "code"); // "Synthé Ünïcode"
    StartApp();
    const char* full = "Synth\xC3\xA9 \xC3\x9Cn\xC3\xAF"
                       "code:Synth\xC3\xA9 \xC3\x9Cn\xC3\xAF"
                       "code";
    ExpectMenu(Page().DeviceMenu(), DeviceRows({{501, full, wxITEM_CHECK, true, true}}));
    // Its client and port parts are the same: the line shows it once.
    EXPECT_EQ(Page().DeviceLine()->GetLabel(), wxString::FromUTF8("Device: Synth\xC3\xA9 \xC3\x9Cn\xC3\xAF"
                                                                  "code"));
    // "Device: " is 8 characters and the name 14. Three of the name's letters take two bytes each
    // in UTF-8, so a count of bytes would give 17 for it.
    EXPECT_EQ(Page().DeviceLine()->GetLabel().length(), 8u + 14u); // characters, not bytes
}

// Ids 501 to 599 leave room for 99 ports; the rest are left out, and the console says so.
TEST_F(DeviceMenuTest, PortsBeyondTheNinetyNinthAreNotListed)
{
    // One client holds all the ports here, unlike AddPort's one client per port. JackNoStartServer
    // makes the open fail rather than launch a server of its own.
    jack_client_t* client = jack_client_open("Many", JackNoStartServer, nullptr);
    ASSERT_NE(client, nullptr);
    for (int i = 1; i <= 101; ++i) {
        char name[16];
        // Zero padding keeps the names in the same order by text as by number, so "port 099" is
        // the ninety-ninth either way.
        snprintf(name, sizeof name, "port %03d", i);
        // An input port of this client is a destination to the application, which lists it as a
        // MIDI output.
        ASSERT_NE(jack_port_register(client, name, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0), nullptr) << i;
    }
    ASSERT_EQ(jack_activate(client), 0);

    // Capture has to begin before StartApp, as the notice about left-out ports is printed while
    // the application starts.
    testing::internal::CaptureStdout();
    StartApp();
    const std::string console = testing::internal::GetCapturedStdout();
    // Closed before the fatal check on the menu, which would return from the test and leave the
    // client open. The menu is already built and is not rescanned.
    jack_client_close(client);

    wxMenu* devices = Page().DeviceMenu();
    ASSERT_EQ(devices->GetMenuItemCount(), 99u + 3u); // and the separator, Rescan and Check
    EXPECT_EQ(devices->FindItemByPosition(0)->GetId(), 501);
    EXPECT_EQ(devices->FindItemByPosition(0)->GetItemLabel(), "Many:port 001");
    EXPECT_TRUE(devices->IsChecked(501));
    // Positions count from 0, so position 98 has id 501 + 98 = 599. One more port would get 600,
    // which belongs to the Rescan item.
    EXPECT_EQ(devices->FindItemByPosition(98)->GetId(), 599);
    EXPECT_EQ(devices->FindItemByPosition(98)->GetItemLabel(), "Many:port 099");
    EXPECT_NE(console.find("Only the first 99 of 101 MIDI output ports are listed.\n"), std::string::npos)
        << console;
    EXPECT_TRUE(boxes.empty());
}

} // namespace
