#pragma once

#include <string>
#include <vector>

#include <wx/string.h>

// The updater's own arguments: at most one firmware file, "--" before a file whose name
// begins with '-', --help and --version. The toolkit takes its own options (--display=...) first.

struct CommandLine
{
    enum Kind
    {
        NO_FILE, // the default firmware file is loaded
        FILE,    // `file` is loaded, and nothing else
        HELP,
        VERSION,
        REFUSED, // `error` says why; nothing is loaded and the program ends
    };
    Kind kind = NO_FILE;
    std::string file;  // the file system's own bytes
    std::string error; // for the user, in UTF-8
};

// Reads the arguments after the program's name. `raw` are the process's own, bytes as they
// are; `toolkit` what the toolkit left of them after taking its own options (it drops what
// it cannot convert). Without raw arguments (a platform whose toolkit gets them first),
// the toolkit's are read as they are.
CommandLine ReadCommandLine(const std::vector<std::string>& raw, const std::vector<wxString>& toolkit);

// Keeps the process's arguments before the toolkit converts them, and takes out of argc and
// argv those it could not convert, which it would drop with a warning that they are ignored.
// False when the program has nothing more to do: --help or --version printed, or an option refused
// (`status` is then the exit status).
bool KeepProcessArguments(int& argc, char** argv, int& status);
// What KeepProcessArguments kept; empty when it was not called.
const std::vector<std::string>& ProcessArguments();

// The usage text of --help and of a refused command line.
std::string UsageText();

// Start-up ends the program with this status (0 after --help or --version, 1 for a refused
// command line).
void EndAtStartUp(int status);
// The program's exit status: the one start-up ended with, or else the toolkit's.
int ExitStatus(int toolkit_status);
