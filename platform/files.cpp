#include "platform/files.h"

std::filesystem::path FilePath(const std::string& text)
{
    return std::filesystem::u8path(text);
}

std::string FilePathText(const std::filesystem::path& path)
{
    return path.u8string();
}

// Not inode numbers: the Windows C runtime leaves them at 0 for every file.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b)
{
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}
