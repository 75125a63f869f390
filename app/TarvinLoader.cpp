#include "app/TarvinLoader.h"

#include "app/command_line.h"
#include "product_version.h"

#include <iostream>

bool TarvinLoader::OnInit()
{
    // A file named is that file or nothing: never the default in its place.
    const CommandLine line = ReadCommandLine(ProcessArguments(), ToolkitArguments());
    if (line.kind == CommandLine::HELP) {
        std::cout << UsageText() << std::flush;
        EndAtStartUp(0);
        return false;
    }
    if (line.kind == CommandLine::VERSION) {
        std::cout << VersionText("tarvin-updater") << std::flush;
        EndAtStartUp(0);
        return false;
    }
    if (line.kind == CommandLine::REFUSED) {
        RefuseCommandLine(line.error);
        return false;
    }
    FrameStart start;
    start.file_named = line.kind == CommandLine::FILE;
    start.file = line.file;
    start.completion_pause_seconds = completion_pause_seconds;
    frame_ = new TarvinFrame(start);
    return true;
}

std::vector<wxString> TarvinLoader::ToolkitArguments() const
{
    std::vector<wxString> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    return args;
}

// A terminal user reads standard error; one who started the program from the desktop sees
// the box. The window does not open: what was meant is not known.
void TarvinLoader::RefuseCommandLine(const std::string& error)
{
    std::cerr << "tarvin-updater: " << error << "\n" << UsageText() << std::flush;
    wxMessageBox(wxString::FromUTF8(error + "\n\n" + UsageText()), "Tarvin Firmware Updater",
                 wxOK | wxICON_ERROR);
    EndAtStartUp(1);
}

int TarvinLoader::OnExit()
{
    // The output's JACK client is closed here, not left for the server to find dead: a
    // server that waits on a dead client stalls every program on it for seconds.
    if (frame_)
        frame_->Controller().ReleaseOutput();
    return wxApp::OnExit();
}

#ifdef __WXOSX__
void TarvinLoader::MacOpenFiles(const wxArrayString& files)
{
    if (frame_)
        frame_->OpenNamedFiles(files);
}
#endif
