#include "app/TarvinLoader.h"

#include "app/command_line.h"
#include "platform/files.h"
#include "product_version.h"
#include "text/translation.h"

#include <iostream>
#include <mutex>
#include <unordered_map>

#include <wx/intl.h>
#include <wx/translation.h>
#include <wx/uilocale.h>

// The core's texts from the window's catalogues, kept in UTF-8 for as long as the program
// runs: the core holds on to what it was given. The core may ask from a worker thread (a
// MIDI listing's error), hence the lock. A new language (a test's next start-up) starts a
// new set; the old one stays for what still points into it.
static std::mutex core_texts_lock;
static std::unordered_map<std::string, std::string>* core_texts = nullptr;

static const char* CoreText(const char* text)
{
    const std::lock_guard<std::mutex> hold(core_texts_lock);
    auto found = core_texts->find(text);
    if (found == core_texts->end())
        found = core_texts->emplace(text, std::string(wxGetTranslation(wxString::FromUTF8(text)).utf8_str()))
                    .first;
    return found->second.c_str();
}

// The user's language for the window, its boxes and the toolkit's own dialogs (wxstd, where
// the system has it). Our catalogue lies beside the program (Windows, a build folder), in
// the Linux layout's share/locale above lib/tarvin-updater/bin/, or in the bundle's
// Resources/<lang>.lproj, where the toolkit looks by itself on macOS.
static void UseUserLanguage()
{
    wxUILocale::UseDefault();
    const std::filesystem::path program = ExecutablePath();
    if (!program.empty()) {
        const std::filesystem::path folder = program.parent_path();
        for (const std::filesystem::path& prefix :
             {folder / "locale", folder / ".." / ".." / ".." / "share" / "locale"})
            wxFileTranslationsLoader::AddCatalogLookupPathPrefix(
                wxString(FilePathText(prefix.lexically_normal()).c_str(), *wxConvFileName));
    }
    wxTranslations* translations = new wxTranslations;
    wxTranslations::Set(translations);
    translations->AddStdCatalog();
    translations->AddCatalog("tarvin-updater");
    {
        const std::lock_guard<std::mutex> hold(core_texts_lock);
        core_texts = new std::unordered_map<std::string, std::string>;
    }
    SetTextLookup(CoreText);
}

bool TarvinLoader::OnInit()
{
    UseUserLanguage();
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
    wxMessageBox(wxString::FromUTF8(error + "\n\n" + UsageText()), _("Tarvin Firmware Updater"),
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
