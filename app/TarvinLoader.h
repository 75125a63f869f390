#pragma once

#include <string>
#include <vector>

#include <wx/weakref.h>
#include <wx/wx.h>

#include "app/TarvinFrame.h"
#include "transfer/transfer.h"

// The application: reads the command line and creates its one window, which does the rest.
class TarvinLoader : public wxApp
{
public:
    bool OnInit() override;
    // A window still there when the main loop ends lets its output go first.
    int OnExit() override;
#ifdef __WXOSX__
    // Finder's "Open With", a document dropped on the Dock icon, at launch or later; the
    // toolkit calls it on the window's thread.
    void MacOpenFiles(const wxArrayString& files) override;
#endif

    // The window's completion pause from its start on; tests shorten it before OnInit.
    int completion_pause_seconds = shipped_completion_pause_seconds;

private:
    // The arguments the toolkit left after the program's name.
    std::vector<wxString> ToolkitArguments() const;
    void RefuseCommandLine(const std::string& error);

    wxWeakRef<TarvinFrame> frame_;
};

wxDECLARE_APP(TarvinLoader);
