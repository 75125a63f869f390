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

const char* const kUserFirmwareFile = "tarvin-updater/Firmware/Tarvin.hex";

std::vector<std::filesystem::path> StartUpFirmwareFiles(const std::filesystem::path& shipped,
                                                        const std::filesystem::path& user_data)
{
    std::vector<std::filesystem::path> files{shipped};
    if (!user_data.empty())
        files.push_back((user_data / FilePath(kUserFirmwareFile)).make_preferred()); // \ on Windows
    return files;
}

// Not followed: a link to nothing is there, and its load says so.
std::filesystem::path FirstPresentFile(const std::vector<std::filesystem::path>& files)
{
    for (const std::filesystem::path& file : files) {
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::symlink_status(file, error);
        // A folder that cannot be looked into hides whether it is there: the load tells why.
        if (status.type() != std::filesystem::file_type::not_found &&
            status.type() != std::filesystem::file_type::none)
            return file;
        if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory)
            return file;
    }
    return {};
}
