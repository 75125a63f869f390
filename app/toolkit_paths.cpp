#include "app/toolkit_paths.h"

#include "app/TarvinFrame.h"
#include "platform/files.h"

#include <wx/filename.h>
#include <wx/stdpaths.h>

std::string ToolkitPathText(const wxString& path)
{
#ifdef __WINDOWS__
    return std::string(path.utf8_str());
#else
    return std::string(path.fn_str());
#endif
}

std::filesystem::path ShippedFirmwareFile()
{
#if defined(__WXOSX__)
    // Tarvin Updater.app/Contents/Resources; macOS names files in UTF-8.
    const wxString resources = wxStandardPaths::Get().GetResourcesDir();
    return FilePath(std::string(resources.utf8_str())) / "Firmware" / "Tarvin.hex";
#elif defined(__WINDOWS__)
    const wxString program = wxStandardPaths::Get().GetExecutablePath();
    return std::filesystem::path(program.ToStdWstring()).parent_path() / ".." / "Firmware" / "Tarvin.hex";
#else
    // The system's own path, not wxStandardPaths': that decodes the executable's path under
    // the locale, which loses non-ASCII folder names under LANG=C.
    std::filesystem::path folder = ExecutablePath().parent_path();
    if (folder.empty())
        folder = ".";
    return folder / ".." / "Firmware" / "Tarvin.hex";
#endif
}

wxString ToolkitPath(const std::filesystem::path& path)
{
#ifdef __WINDOWS__
    return wxString(path.wstring());
#else
    return wxString(path.c_str(), *wxConvFileName);
#endif
}

wxString DefaultFirmwarePath()
{
    return ToolkitPath(ShippedFirmwareFile());
}
