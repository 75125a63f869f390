#include "app/TarvinFrame.h"

#include "app/ids.h"
#include "transfer/settings_choices.h"
#include "text/translation.h"

#include "app/accessible.h"
#include "app/file_drop.h"
#include "app/loaded_file_line.h"
#include "app/settings_line.h"
#include "app/status_line.h"
#include "app/time_field.h"
#include "app/window_gone.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Steps for putting the instrument into bootloader mode; blank lines become separators.
const char* const help_lines[] = {
    "",
    N_("To update firmware:"),
    "",
    N_("   Make sure the Tarvin is connected via USB. If not using USB, make sure that"),
// The user's own machine, by its name on macOS.
#ifdef __APPLE__
    N_("a MIDI output device is connected to your Mac, and that there is a connection"),
#else
    N_("a MIDI output device is connected to your computer, and that there is a connection"),
#endif
    N_("between the Tarvin's MIDI In and your interface's MIDI out. Put your device into "),
    N_("\"bootloader mode\" as follows:"),
    N_("   1) Make sure the power switch is off"),
    N_("   2) Power on the unit while holding down the MASTER button"),
    N_("   3) Press the PRESET button to confirm"),
    N_("   4) Launch this application, select the appropriate MIDI device, and press Update"),
    "",
    "",
};

// The window's and the Update button's sizes at 100 %; the button has room for its
// longer label, "Cancel updating".
const wxSize frame_size(400, 300);
const wxSize update_button_size(200, 20);

} // namespace

TarvinFrame::Lines TarvinFrame::BuildMainWindow()
{
    // Made in reading order, top to bottom: that is the order of the Tab key and of a
    // screen reader's walk through the window.
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    Lines lines;
    lines.device =
        new wxStaticText(this, ID_DEVICE_LINE, _("Select a device"), wxDefaultPosition, wxDefaultSize, 0);
    lines.file =
        new wxStaticText(this, ID_FILE_LINE, "", wxDefaultPosition, wxDefaultSize, wxST_ELLIPSIZE_END);
    lines.file_note =
        new wxStaticText(this, ID_FILE_NOTE, "", wxDefaultPosition, wxDefaultSize, wxST_ELLIPSIZE_END);
    wxStaticText* settings_label = lines.settings = new wxStaticText(
        this, ID_SETTINGS_LINE, _("Packet size and timing"), wxDefaultPosition, wxDefaultSize, 0);
    wxStaticText* wire_note = lines.wire_note =
        new wxStaticText(this, ID_WIRE_NOTE, "", wxDefaultPosition, wxDefaultSize, 0);
    update_button = new wxButton(this, ID_UPDATE_FIRMWARE, _("&Update Firmware"), wxDefaultPosition,
                                 FromDIP(update_button_size), 0);
    exit_button = new wxButton(this, ID_EXIT_BUTTON, _("E&xit"), wxDefaultPosition, wxDefaultSize, 0);
    progress_gauge =
        new wxGauge(this, ID_PROGRESS_GAUGE, 32768, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL);
    // The bar shows no text: a screen reader hears this name with its value.
    SetAccessibleName(progress_gauge, _("Update progress"));

    // Where it goes and what is loaded, then the note while there is one: one block of lines.
    const int border = FromDIP(10);
    sizer->Add(lines.device, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, border);
    sizer->Add(lines.file, 0, wxEXPAND | wxLEFT | wxRIGHT, border);
    sizer->Add(lines.file_note, 0, wxEXPAND | wxLEFT | wxRIGHT, border);
    sizer->Hide(lines.file_note);
    sizer->Add(settings_label, 0, wxEXPAND | wxALL, border);
    // Hidden unless the settings outrun a MIDI cable; then it sits right under them.
    sizer->Add(wire_note, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, border);
    sizer->Hide(wire_note);
    sizer->Add(update_button, 0, wxALIGN_CENTER | wxALL, border);
    sizer->Add(exit_button, 0, wxALIGN_CENTER | wxALL, border);
    // Bottom alignment means nothing in a vertical sizer, and wxWidgets 3.2 rejects it.
    sizer->Add(progress_gauge, 0, wxEXPAND | wxALL, border);
    SetSizer(sizer);
    settings_line_ = std::make_unique<SettingsLine>(*this, *settings_label, *wire_note);

    SetOwnBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    // Field 0 is the status line; field 1 tells how long an update takes.
    wxStatusBar* status = new StatusLine(this, 0);
    status->SetFieldsCount(2);
    SetStatusBar(status);
    time_ = std::make_unique<TimeField>(*status, controller_);
    SetStatusText(_("Ready"), 0);

    // The window system's signal comes on the window's thread.
    WatchForWindowGone(
        this, [](void* frame) { static_cast<TarvinFrame*>(frame)->FrameGone(); }, this);
    SetDropTarget(new FirmwareDropTarget(*this));
    return lines;
}

namespace {

wxMenu* MakeFileMenu()
{
    wxMenu* file_menu = new wxMenu();
    file_menu->Append(ID_OPEN, _("&Open...") + "\tCtrl+O", "", wxITEM_NORMAL);
    file_menu->Append(ID_LOAD_NOTES, _("Load &Warnings..."), "", wxITEM_NORMAL);
    file_menu->Enable(ID_LOAD_NOTES, false);
    file_menu->Append(ID_EXPORT, _("&Export...") + "\tCtrl+E", "", wxITEM_NORMAL);
    file_menu->AppendSeparator();
    file_menu->Append(ID_UPDATE_FIRMWARE, _("&Update Firmware") + "\tCtrl+U", "", wxITEM_NORMAL);
    file_menu->AppendSeparator();
    file_menu->Append(ID_EXIT, _("E&xit") + "\tCtrl+Q", "", wxITEM_NORMAL);
    return file_menu;
}

wxMenu* MakeDeviceMenu()
{
    wxMenu* device_menu = new wxMenu();
    // The ports go above these once they are listed.
    device_menu->AppendSeparator();
    device_menu->Append(ID_RESCAN_PORTS, _("Rescan MIDI Ports") + "\tF5", "", wxITEM_NORMAL);
    device_menu->Append(ID_CHECK_INTERFACE, _("Check MIDI &Interface..."), "", wxITEM_NORMAL);
    return device_menu;
}

wxMenu* MakeTimingMenu()
{
    wxMenu* timing_menu = new wxMenu();
    timing_menu->Append(ID_PACKET_HEADING, _("Packet size:"), "", wxITEM_NORMAL);
    timing_menu->Enable(ID_PACKET_HEADING, false);
    for (int i = 0; i < kChoiceCount; ++i)
        timing_menu->Append(ID_PACKET_FIRST + i, wxGetTranslation(kPacketSizeChoices[i].menu_label), "",
                            wxITEM_RADIO);
    timing_menu->Check(ID_PACKET_FIRST + ChoiceIndex(kPacketSizeChoices, kDefaultPacketSize), true);
    timing_menu->AppendSeparator();
    timing_menu->Append(ID_INTERVAL_HEADING, _("Timing interval:"), "", wxITEM_NORMAL);
    timing_menu->Enable(ID_INTERVAL_HEADING, false);
    for (int i = 0; i < kChoiceCount; ++i)
        timing_menu->Append(ID_INTERVAL_FIRST + i, wxGetTranslation(kIntervalChoices[i].menu_label), "",
                            wxITEM_RADIO);
    timing_menu->Check(ID_INTERVAL_FIRST + ChoiceIndex(kIntervalChoices, kDefaultIntervalMs), true);
    return timing_menu;
}

wxMenu* MakeHelpMenu()
{
    wxMenu* help_menu = new wxMenu();
    help_menu->Append(ID_ABOUT, _("&About"), "", wxITEM_NORMAL);
    for (size_t i = 0; i < WXSIZEOF(help_lines); ++i) {
        if (help_lines[i][0] == '\0')
            help_menu->AppendSeparator();
        else
            help_menu->Append(ID_HELP_LINE_BASE + int(i), wxGetTranslation(wxString::FromUTF8(help_lines[i])),
                              "", wxITEM_NORMAL);
    }
    return help_menu;
}

} // namespace

wxMenu* TarvinFrame::BuildMenus()
{
    wxMenuBar* menu_bar = new wxMenuBar(wxMB_DOCKABLE);
    file_menu = MakeFileMenu();
    wxMenu* device_menu = MakeDeviceMenu();
    timing_menu = MakeTimingMenu();
    wxMenu* help_menu = MakeHelpMenu();

    menu_bar->Append(file_menu, _("&File"));
    menu_bar->Append(device_menu, _("&Device"));
    menu_bar->Append(timing_menu, _("&Timing"));
    menu_bar->Append(help_menu, _("&Help"));
    SetMenuBar(menu_bar);
    return device_menu;
}

namespace {

int Widest(const wxWindow& window, const std::vector<wxString>& texts)
{
    int widest = 0;
    for (const wxString& text : texts)
        widest = std::max(widest, window.GetTextExtent(text).x);
    return widest;
}

} // namespace

void TarvinFrame::FitToLongestTexts(const Lines& lines)
{
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    SetSize(FromDIP(frame_size));
    const int border = FromDIP(10);
    std::vector<wxString> settings_texts, wire_notes;
    SettingsLine::EveryText(settings_texts, wire_notes);
    // The file lines give way to the window: their heads are shortened to fit.
    int width =
        std::max(Widest(*lines.device, DeviceMenu::LineTexts()), Widest(*lines.settings, settings_texts));

    // The button keeps its size at 100 % unless a label outgrows it.
    wxSize button = FromDIP(update_button_size);
    for (const wxString& label : UpdateButtonLabels())
        button.IncTo(update_button->GetTextExtent(wxControl::RemoveMnemonics(label)) +
                     FromDIP(wxSize(16, 2)));
    update_button->SetInitialSize(button);
    width = std::max({width, button.x, exit_button->GetBestSize().x});
    width += 2 * border;

    // The status line: each text beside the time field's as they show together. What the
    // fields leave of the bar's width (borders, the grip) is the bar's own.
    wxStatusBar* bar = GetStatusBar();
    wxRect field;
    bar->GetFieldRect(0, field);
    const int bar_own = bar->GetClientSize().x - field.width - bar->GetStatusWidth(1);
    std::vector<StatusTexts> status = TransferStatusTexts();
    status.push_back({bar->GetStatusText(0), ""});
    for (const StatusTexts& texts : status)
        width = std::max(width, bar->GetTextExtent(texts.status).x + FromDIP(12) + time_->Width(texts.time) +
                                    bar_own);

    // Room for the lines at their tallest: the file line's reason or invitation on its most
    // lines, the file's note on one, the cable's note wrapped as the window wraps it.
    const int line_height = lines.device->GetBestSize().y;
    int height = GetSizer()->CalcMin().y - lines.file->GetBestSize().y +
                 int(LoadedFileLine::kMostLines) * line_height + line_height;
    wxStaticText* probe = new wxStaticText(this, wxID_ANY, "");
    probe->Hide();
    int note_height = 0;
    for (const wxString& note : wire_notes) {
        probe->SetLabel(note);
        probe->Wrap(width - 2 * border);
        note_height = std::max(note_height, probe->GetBestSize().y);
    }
    probe->Destroy();
    height += note_height + border;

    const wxSize client = GetClientSize();
    SetClientSize(wxSize(std::max(client.x, width), std::max(client.y, height)));
    // The window is fixed at this size: no border to resize it by, and no size to drag it to.
    SetSizeHints(GetSize(), GetSize());
}

void TarvinFrame::OnDpiChanged(wxDPIChangedEvent& event)
{
    // The toolkit has scaled the fonts and the sizes given in pixels: the texts are measured
    // again, and the lines drawn to the window's width are drawn anew.
    FitToLongestTexts(lines_);
    settings_line_->Show(controller_.Settings());
    time_->ShowEstimate(loaded_.Image());
    Layout();
    event.Skip();
}
