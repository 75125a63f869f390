#include "platform/files.h"

#include <system_error>

// Where names are UTF-16 (Windows), text that is not UTF-8 names no file: the empty path,
// which nothing opens, rather than an exception out of a load or an export.
std::filesystem::path FilePath(const std::string& text)
{
    try {
        return std::filesystem::u8path(text);
    } catch (const std::system_error&) {
        return std::filesystem::path();
    }
}

std::string FilePathText(const std::filesystem::path& path)
{
    try {
        return path.u8string();
    } catch (const std::system_error&) {
        return "(a name that is not valid Unicode)";
    }
}

// Not inode numbers: the Windows C runtime leaves them at 0 for every file.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b)
{
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}
