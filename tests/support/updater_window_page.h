#pragma once

#include <stdexcept>
#include <string>

#include <wx/wx.h>

#include "app/ids.h"

// The updater's window as whoever drives it meets it: its lines, buttons, gauge and menus,
// found in the real frame by their window and menu ids. Tests and benches reach the controls
// through this page alone; a control that is not there throws.
class UpdaterWindowPage
{
public:
    explicit UpdaterWindowPage(wxFrame& frame) : frame_(frame) {}

    // "Device: ..." with the chosen port; the port's full name is its tooltip.
    wxStaticText* DeviceLine() const { return Control<wxStaticText>(ID_DEVICE_LINE); }
    // What is loaded (or that nothing is, and why); the full path is its tooltip.
    wxStaticText* FileLine() const { return Control<wxStaticText>(ID_FILE_LINE); }
    // Under FileLine, shown while the loaded file has doubts or warnings: the first, and the
    // whole list as its tooltip and its accessible name.
    wxStaticText* FileNote() const { return Control<wxStaticText>(ID_FILE_NOTE); }
    wxStaticText* SettingsLine() const { return Control<wxStaticText>(ID_SETTINGS_LINE); }
    // Under SettingsLine, shown only while the settings outrun a 5-pin MIDI cable.
    wxStaticText* WireNote() const { return Control<wxStaticText>(ID_WIRE_NOTE); }
    wxButton* UpdateButton() const { return Control<wxButton>(ID_UPDATE_FIRMWARE); }
    wxButton* ExitButton() const { return Control<wxButton>(ID_EXIT_BUTTON); }
    wxGauge* ProgressGauge() const { return Control<wxGauge>(ID_PROGRESS_GAUGE); }

    // Each menu, as the one that holds an item only it has.
    wxMenu* FileMenu() const { return MenuHolding(ID_OPEN); }
    wxMenu* DeviceMenu() const { return MenuHolding(ID_RESCAN_PORTS); }
    wxMenu* TimingMenu() const { return MenuHolding(ID_PACKET_HEADING); }

private:
    // The window's own controls only: a dialog it owns may have a button of the same id.
    template <typename Kind> Kind* Control(int id) const
    {
        for (wxWindow* child : frame_.GetChildren())
            if (child->GetId() == id && !child->IsTopLevel())
                if (Kind* control = dynamic_cast<Kind*>(child))
                    return control;
        throw std::runtime_error("the window has no control of id " + std::to_string(id));
    }

    wxMenu* MenuHolding(int item_id) const
    {
        wxMenu* menu = nullptr;
        if (wxMenuBar* bar = frame_.GetMenuBar())
            bar->FindItem(item_id, &menu);
        if (!menu)
            throw std::runtime_error("the window has no menu holding item " + std::to_string(item_id));
        return menu;
    }

    wxFrame& frame_;
};
