// A frame with the kinds of controls the updater's window uses; it closes itself after
// the number of seconds given as its argument so a headless run ends.
#include <wx/wx.h>

namespace {

class ProbeFrame : public wxFrame
{
public:
    explicit ProbeFrame(long seconds)
        : wxFrame(nullptr, wxID_ANY, "Tarvin probe", wxDefaultPosition, wxSize(480, 260)), timer_(this)
    {
        auto* file = new wxMenu;
        file->Append(wxID_OPEN, "&Open...\tCtrl+O");
        file->Append(wxID_EXIT, "&Quit\tCtrl+Q");
        auto* help = new wxMenu;
        help->Append(wxID_ABOUT, "&About");
        auto* bar = new wxMenuBar;
        bar->Append(file, "&File");
        bar->Append(help, "&Help");
        SetMenuBar(bar);
        CreateStatusBar();
        SetStatusText("Ready");

        auto* panel = new wxPanel(this);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(new wxStaticText(panel, wxID_ANY, L"Firmware: Tarvin-\u00e9.hex"), 0, wxALL, 8);
        auto* gauge = new wxGauge(panel, wxID_ANY, 100);
        gauge->SetValue(40);
        sizer->Add(gauge, 0, wxEXPAND | wxALL, 8);
        sizer->Add(new wxButton(panel, wxID_ANY, "Send"), 0, wxALL, 8);
        panel->SetSizer(sizer);

        Bind(
            wxEVT_MENU, [this](wxCommandEvent&) { Close(); }, wxID_EXIT);
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Close(); });
        timer_.StartOnce(static_cast<int>(seconds * 1000));
    }

private:
    wxTimer timer_;
};

class ProbeApp : public wxApp
{
public:
    bool OnInit() override
    {
        long seconds = 10;
        if (argc > 1)
            wxString(argv[1]).ToLong(&seconds);
        (new ProbeFrame(seconds))->Show();
        return true;
    }
};

} // namespace

wxIMPLEMENT_APP(ProbeApp);
