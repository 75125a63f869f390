#include "app/device_menu.h"

#include "app/ids.h"
#include "midi/midi_output.h"
#include "text/display_name.h"
#include "ports/port_choice.h"
#include "ports/port_label.h"

#include <algorithm>
#include <iostream>

#include <wx/wx.h>

namespace {

const size_t max_ports = ID_DEVICE_LAST - ID_DEVICE_FIRST + 1;

// Another program's name is shown as it is, on one line: an ampersand marks no mnemonic.
// Ports that take whatever is sent to them without being an instrument say so.
wxString PortItemLabel(const std::string& name)
{
    const wxString label = wxControl::EscapeMnemonics(wxString::FromUTF8(DisplayName(name)));
    switch (KindOfPort(name)) {
    case PortKind::loopback:
        return label + " " + _("(loopback)");
    case PortKind::software_synth:
        return label + " " + _("(software synthesizer)");
    default:
        return label;
    }
}

wxString LookingText()
{
    return wxGetTranslation(wxString::FromUTF8(N_("Device: looking for MIDI ports\u2026")));
}

wxString LineText(const wxString& shown)
{
    return wxString::Format(_("Device: %s"), shown);
}

wxString NoDevicesText()
{
    return _("(No devices found)");
}

wxString NoneChosenText()
{
    return _("choose the instrument's port in the Device menu");
}

} // namespace

std::vector<wxString> DeviceMenu::LineTexts()
{
    return {LookingText(), LineText(NoneChosenText()), LineText(NoDevicesText()),
            LineText(wxGetTranslation(wxString::FromUTF8(kServiceNotRespondingText)))};
}

DeviceMenu::DeviceMenu(wxMenu& menu, wxStaticText& line) : menu_(menu), line_(line)
{}

void DeviceMenu::ShowLooking()
{
    line_.SetLabel(LookingText());
}

void DeviceMenu::ShowNoAnswer(const wxString& text)
{
    line_.SetLabelText(LineText(text));
}

void DeviceMenu::Listed(const std::vector<std::string>& names, bool failed)
{
    Insert(names);
    if (names.empty() && !failed)
        InsertNoDevicesItem();
    Choose(DefaultPort(names_), false);
}

void DeviceMenu::Insert(const std::vector<std::string>& names)
{
    names_.clear();
    // Check items, not radio ones: a radio group always has one marked, and the window may
    // choose none.
    for (size_t i = 0; i < names.size() && i < max_ports; ++i) {
        menu_.Insert(i, ID_DEVICE_FIRST + int(i), PortItemLabel(names[i]), "", wxITEM_CHECK);
        names_.push_back(names[i]);
    }
    if (names.size() > max_ports)
        std::cout << "Only the first " << max_ports << " of " << names.size()
                  << " MIDI output ports are listed." << std::endl;
}

bool DeviceMenu::Lists(const std::vector<std::string>& names) const
{
    const size_t shown = std::min(names.size(), max_ports);
    return names_.size() == shown && std::equal(names_.begin(), names_.end(), names.begin());
}

void DeviceMenu::InsertNoDevicesItem()
{
    menu_.Insert(0, ID_DEVICE_FIRST, NoDevicesText(), "", wxITEM_NORMAL);
    menu_.Enable(ID_DEVICE_FIRST, false);
}

void DeviceMenu::Remove()
{
    for (int id = ID_DEVICE_FIRST; id <= ID_DEVICE_LAST; ++id)
        if (menu_.FindChildItem(id))
            menu_.Destroy(id);
}

void DeviceMenu::Choose(int index, bool by_hand)
{
    index_ = index >= 0 && size_t(index) < names_.size() ? index : -1;
    by_hand_ = by_hand && index_ >= 0;
    // The marks follow the choice, not the click: a click on the marked item clears it.
    for (size_t i = 0; i < names_.size(); ++i)
        menu_.Check(ID_DEVICE_FIRST + int(i), int(i) == index_);
    wxString shown;
    // A port's full name may not fit the fixed window: the line shows it readable, its
    // tooltip and the menu in full.
    if (index_ >= 0) {
        const std::string name = DisplayName(names_[size_t(index_)]);
        shown = wxString::FromUTF8(ReadablePortName(name));
        line_.SetToolTip(wxString::FromUTF8(name));
    } else {
        if (!names_.empty())
            shown = NoneChosenText();
        else if (wxMenuItem* item = menu_.FindItem(ID_DEVICE_FIRST))
            shown = item->GetItemLabelText();
        line_.UnsetToolTip();
    }
    // Another program's name is shown as it is: an ampersand in it marks no mnemonic.
    line_.SetLabelText(LineText(shown));
}

// Ports come and go after start-up: an instrument in bootloader mode often has a USB
// port of its own that appears only then.
wxString DeviceMenu::Rescanned(const std::vector<std::string>& names, PortNumbering numbering)
{
    const std::string chosen = ChosenName();
    Remove();
    Insert(names);
    if (names_.empty())
        InsertNoDevicesItem();
    // The user's choice follows its port by tarvin-send's --port rule: its exact name, else
    // (where the back end numbers names) that name without its number, else the one port
    // whose name has the old one in it. The window's own choice is made again: the
    // instrument's port may have come.
    const PortMatch found = chosen.empty() ? PortMatch() : MatchPort(names_, chosen, numbering);
    const bool lost = !chosen.empty() && found.index < 0;
    if (found.index >= 0 && by_hand_)
        Choose(found.index, true);
    else
        Choose(DefaultPort(names_), false);

    const wxString chosen_text = wxString::FromUTF8(DisplayName(chosen));
    const wxString now_text = index_ >= 0 ? wxString::FromUTF8(DisplayName(names_[size_t(index_)])) : "";
    if (lost && names_.empty())
        return wxString::Format(_("MIDI port \"%s\" is gone; no MIDI port is found."), chosen_text);
    if (lost && index_ >= 0)
        return wxString::Format(_("MIDI port \"%s\" is gone; \"%s\" is chosen."), chosen_text, now_text);
    if (lost)
        return wxString::Format(
            _("MIDI port \"%s\" is gone; choose the instrument's port in the Device menu."), chosen_text);
    if (found.index >= 0 && index_ >= 0 && index_ != found.index)
        return wxString::Format(_("Found %zu MIDI ports; \"%s\" is chosen."), names.size(), now_text);
    if (names.empty())
        return _("No MIDI port is found.");
    return wxString::Format(names.size() == 1 ? _("Found %zu MIDI port.") : _("Found %zu MIDI ports."),
                            names.size());
}
