#include "app/command_line.h"
#include "app/toolkit_paths.h"
#include "product_version.h"
#include "text/translation.h"

#include <iostream>

#include <wx/strconv.h>

namespace {

std::vector<std::string> kept_arguments;
int start_up_status = -1;

// As the toolkit converts an argument; null when it cannot.
bool ToolkitConverts(const std::string& raw, wxString* converted)
{
    const wxWCharBuffer wide = wxConvLocal.cMB2WC(raw.c_str());
    if (!wide)
        return false;
    if (converted)
        *converted = wxString(wide);
    return true;
}

// An argument as the user typed it, for a message: bytes that are not text in the locale
// become \xNN.
std::string Shown(const std::string& raw)
{
    if (wxString converted; ToolkitConverts(raw, &converted))
        return std::string(converted.utf8_str());
    std::string shown;
    for (unsigned char c : raw) {
        if (c >= 0x20 && c < 0x7F) {
            shown += char(c);
        } else {
            static const char digits[] = "0123456789ABCDEF";
            shown += std::string("\\x") + digits[c >> 4] + digits[c & 15];
        }
    }
    return shown;
}

bool IsOption(const std::string& arg)
{
    return arg.size() > 1 && arg[0] == '-';
}

bool IsHelp(const std::string& arg)
{
    return arg == "--help" || arg == "-h";
}

bool IsVersion(const std::string& arg)
{
    return arg == "--version";
}

// Which of `raw` the toolkit took as its own: those missing, in order, from what it left.
// Empty when what it left is not found in order in `raw` (a conversion other than the
// one expected): nothing is then taken for the toolkit's, and its options read as unknown.
std::vector<bool> TakenByToolkit(const std::vector<std::string>& raw, const std::vector<wxString>& toolkit)
{
    std::vector<bool> taken(raw.size(), false);
    size_t next = 0;
    bool options_end = false;
    for (size_t i = 0; i < raw.size(); ++i) {
        wxString converted;
        if (!ToolkitConverts(raw[i], &converted))
            continue; // never reached the toolkit
        const bool left = next < toolkit.size() && toolkit[next] == converted;
        if (left)
            ++next;
        // The toolkit reads no option after "--", and leaves out the "--" itself at times.
        if (!options_end && raw[i] == "--")
            options_end = true;
        else if (!left)
            taken[i] = !options_end;
    }
    if (next != toolkit.size())
        return std::vector<bool>(raw.size(), false);
    return taken;
}

} // namespace

CommandLine ReadCommandLine(const std::vector<std::string>& raw_in, const std::vector<wxString>& toolkit)
{
    std::vector<std::string> raw = raw_in;
    std::vector<bool> taken;
    if (raw.empty() && !toolkit.empty()) {
        for (const wxString& arg : toolkit)
            raw.push_back(ToolkitPathText(arg));
        taken.assign(raw.size(), false);
    } else {
        taken = TakenByToolkit(raw, toolkit);
    }

    CommandLine line;
    std::vector<std::string> files;
    bool options_end = false;
    for (size_t i = 0; i < raw.size(); ++i) {
        const std::string& arg = raw[i];
        if (taken[i])
            continue;
        if (!options_end && arg == "--") {
            options_end = true;
        } else if (!options_end && (IsHelp(arg) || IsVersion(arg))) {
            if (line.kind != CommandLine::REFUSED && line.kind != CommandLine::HELP)
                line.kind = IsHelp(arg) ? CommandLine::HELP : CommandLine::VERSION;
        } else if (!options_end && IsOption(arg)) {
            if (line.kind != CommandLine::REFUSED) {
                line.kind = CommandLine::REFUSED;
                line.error = FormatText(Tr(N_("Unknown option \"%s\".")), {Shown(arg)});
            }
        } else {
            files.push_back(arg);
        }
    }
    if (line.kind != CommandLine::NO_FILE)
        return line;
    if (files.size() > 1) {
        line.kind = CommandLine::REFUSED;
        line.error =
            FormatText(Tr(N_("Name one firmware file at a time, not %s.")), {std::to_string(files.size())});
    } else if (files.size() == 1) {
        line.kind = CommandLine::FILE;
        line.file = files[0];
    }
    return line;
}

std::string UsageText()
{
    return "Usage: tarvin-updater [FILE]\n"
           "Opens the updater with FILE (Intel HEX, or a raw image) loaded; without FILE, with\n"
           "Firmware/Tarvin.hex beside the program's folder, or else with\n"
           "tarvin-updater/Firmware/Tarvin.hex in the user's data folder.\n"
           "  --          what follows is the file, even when its name begins with \"-\"\n"
           "  -h, --help  prints this and ends\n"
           "  --version   prints the version and ends\n"
           "The toolkit's own options (such as --display=DISPLAY) are taken as well.\n";
}

bool KeepProcessArguments(int& argc, char** argv, int& status)
{
    kept_arguments.assign(argv + 1, argv + argc);
    // --help and --version need no display, so they are answered before the toolkit starts;
    // the toolkit reads no option of its own as either. Help wins where both are given.
    for (const std::string& arg : kept_arguments) {
        if (arg == "--")
            break;
        if (IsHelp(arg)) {
            std::cout << UsageText() << std::flush;
            status = 0;
            return false;
        }
    }
    for (const std::string& arg : kept_arguments) {
        if (arg == "--")
            break;
        if (IsVersion(arg)) {
            std::cout << VersionText("tarvin-updater") << std::flush;
            status = 0;
            return false;
        }
    }
    int kept = 1;
    for (int i = 1; i < argc; ++i)
        if (ToolkitConverts(argv[i], nullptr))
            argv[kept++] = argv[i];
    argc = kept;
    argv[argc] = nullptr;
    return true;
}

const std::vector<std::string>& ProcessArguments()
{
    return kept_arguments;
}

void EndAtStartUp(int status)
{
    start_up_status = status;
}

int ExitStatus(int toolkit_status)
{
    return start_up_status >= 0 ? start_up_status : toolkit_status;
}
