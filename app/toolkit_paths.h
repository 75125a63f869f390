#pragma once

#include <filesystem>
#include <string>

#include <wx/string.h>

// Paths between the toolkit's strings and the text the loader and platform/files.h take
// (FilePath's): the file system's own bytes on POSIX, UTF-8 on Windows.

// A path the toolkit holds (a dialog's, an argument, a dropped file), as that text. On
// POSIX it goes back through the conversion the toolkit made the string with, so a name
// that is not UTF-8 still names its file; on Windows, whose toolkit strings are UTF-16,
// through UTF-8, never the locale's code page.
std::string ToolkitPathText(const wxString& path);

// Where the shipped firmware file lives, the one rule for every system: Windows and Linux,
// the Firmware folder beside the executable's folder (bin\), ".." kept as it is; macOS, the
// Firmware folder in the application bundle's resources. Start-up looks there first.
std::filesystem::path ShippedFirmwareFile();

// A path in the system's own form as the toolkit's string.
wxString ToolkitPath(const std::filesystem::path& path);
