#pragma once

#include <string>
#include <vector>

#include <wx/string.h>

#include "ports/port_match.h"

class wxMenu;
class wxStaticText;

// The Device menu's ports and the one chosen among them: the port items above Rescan, their
// marks, and the device line that names the choice. Lives on the window's thread and draws
// on the window's menu and line, which outlive it.
class DeviceMenu
{
public:
    DeviceMenu(wxMenu& menu, wxStaticText& line);

    // Every text the device line shows but a port's name, in the user's language.
    static std::vector<wxString> LineTexts();

    // Until the first listing is in.
    void ShowLooking();
    // The MIDI service has not answered; `text` says so.
    void ShowNoAnswer(const wxString& text);
    // The first listing: its ports (what was listed before a failure too), or the item that
    // says there are none, and the window's own choice among them.
    void Listed(const std::vector<std::string>& names, bool failed);
    // A rescan's ports in place of those before. The user's choice follows its port by
    // tarvin-send's --port rule; the window's own is made again. Returns the status line.
    wxString Rescanned(const std::vector<std::string>& names, PortNumbering numbering);
    // The user picked the port item at index.
    void Pick(int index) { Choose(index, true); }

    // Port names as listed (at most as many as the menu has items for), in their order.
    const std::vector<std::string>& Names() const { return names_; }
    // The chosen port's place in Names(); -1 while none is chosen.
    int Index() const { return index_; }
    // The chosen port's name; empty while none is chosen.
    std::string ChosenName() const { return index_ >= 0 ? names_[size_t(index_)] : std::string(); }
    // Whether the menu lists these names already (as many as it has items for).
    bool Lists(const std::vector<std::string>& names) const;
    // Whether `menu` is the Device menu.
    bool Is(const wxMenu* menu) const { return menu == &menu_; }
    // Ports are listed, yet none is chosen: they are loopbacks or software synthesizers.
    bool NoneChosen() const { return index_ < 0 && !names_.empty(); }

private:
    // Chooses the port at index (none when out of range) and shows it; by_hand: the user
    // picked it, and a rescan follows it by its name. A port the window chose, it chooses again.
    void Choose(int index, bool by_hand);
    // Puts the ports at the top of the menu (at most 99) and into names_.
    void Insert(const std::vector<std::string>& names);
    void InsertNoDevicesItem();
    void Remove();

    wxMenu& menu_;
    wxStaticText& line_;
    std::vector<std::string> names_;
    int index_ = -1;
    // The user picked the chosen port in the menu.
    bool by_hand_ = false;
};
