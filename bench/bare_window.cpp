// The updater's window with nothing behind it: the same frame, controls, status bar and
// menus, no MIDI and no firmware. bench/startup_bench.sh starts it beside the real program.
#include <wx/wx.h>

namespace {

// OnInit builds the whole window, and from then on only the close event has a handler here: no
// button or menu item is bound to anything.
class BareWindow : public wxApp
{
public:
    bool OnInit() override
    {
        // Without wxRESIZE_BORDER or wxMAXIMIZE_BOX in the style, the user cannot resize the
        // frame.
        wxFrame* frame =
            new wxFrame(nullptr, wxID_ANY, "Tarvin Firmware Updater", wxDefaultPosition, wxSize(400, 300),
                        wxCAPTION | wxCLIP_CHILDREN | wxSYSTEM_MENU | wxMINIMIZE_BOX);
        wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(new wxStaticText(frame, wxID_ANY, "Device: Tarvin Bootloader (emulated)"), 0,
                   wxEXPAND | wxALL, 10);
        sizer->Add(new wxStaticText(frame, wxID_ANY, "One packet of 256 firmware bytes per 250 ms"), 0,
                   wxEXPAND | wxALL, 10);
        sizer->Add(new wxButton(frame, wxID_SAVE, "&Update Firmware", wxDefaultPosition, wxSize(200, 20)), 0,
                   wxALIGN_CENTER | wxALL, 10);
        sizer->Add(new wxButton(frame, wxID_CANCEL, "E&xit"), 0, wxALIGN_CENTER | wxALL, 10);
        sizer->Add(new wxGauge(frame, wxID_ANY, 32768), 0, wxEXPAND | wxALL, 10);
        // The frame owns the sizer from here on and lays the controls out with it.
        frame->SetSizer(sizer);
        frame->CreateStatusBar(2);
        frame->SetStatusText("Ready", 0);

        wxMenuBar* bar = new wxMenuBar(wxMB_DOCKABLE);
        wxMenu* file = new wxMenu;
        file->Append(wxID_OPEN, "&Open...\tCtrl+O");
        file->Append(wxID_EXIT, "E&xit\tCtrl+Q");
        wxMenu* device = new wxMenu;
        device->Append(501, "Tarvin Bootloader (emulated)", "", wxITEM_RADIO);
        wxMenu* timing = new wxMenu;
        // The shift gives 64, 128 and 256 bytes under ids 701 to 703; adjacent radio items form
        // one group.
        for (int i = 0; i < 3; ++i)
            timing->Append(701 + i, wxString::Format("%d bytes", 64 << i), "", wxITEM_RADIO);
        wxMenu* help = new wxMenu;
        help->Append(wxID_ABOUT, "&About");
        bar->Append(file, "&File");
        bar->Append(device, "&Device");
        bar->Append(timing, "&Timing");
        bar->Append(help, "&Help");
        // The frame takes the bar, and the bar its menus, so nothing here deletes them.
        frame->SetMenuBar(bar);
        // Destroy puts off the deletion until pending events are handled; with the last top-level
        // window gone, the main loop ends.
        frame->Bind(wxEVT_CLOSE_WINDOW, [frame](wxCloseEvent&) { frame->Destroy(); });
        frame->Show(true);
        // False here would end the program before its main loop.
        return true;
    }
};

} // namespace

wxIMPLEMENT_APP(BareWindow);
