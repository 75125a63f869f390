#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A path in the system's own form from text: on POSIX the bytes as given, never decoded
// (a folder name that is not UTF-8 still works); on Windows, UTF-8 made UTF-16, and text
// that is not UTF-8 the empty path, which names no file.
std::filesystem::path FilePath(const std::string& text);
// The other way: the bytes on POSIX, UTF-8 on Windows.
std::string FilePathText(const std::filesystem::path& path);

// Whether the system separates folders with a backslash as well as a slash (Windows), so
// that no file name holds one.
bool BackslashSeparatesFolders();

// Whether both paths name one file, links followed; false when either cannot be looked at.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// A regular file open for reading, in binary. A FIFO, a socket or a device is turned
// away without being opened for real: opening a FIFO waits for a writer, and a serial
// port may toggle its lines.
class ReadOnlyFile
{
public:
    ReadOnlyFile() = default;
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // False for anything but a readable regular file (behind links too).
    bool Open(const std::filesystem::path& path);
    bool IsOpened() const { return handle_ != kClosed; }
    // The count read, 0 at the end, -1 when the read failed.
    long long Read(void* buffer, size_t size);
    void Close();
    // Why the last Open or Read failed, in the system's own words ("No such file or
    // directory", "Is a directory"), in the user's language where the system has it in
    // UTF-8, else in English; empty when it did not fail, or failed on something the
    // system has no words for (a FIFO, a device).
    const std::string& Failure() const { return failure_; }

private:
    static constexpr std::intptr_t kClosed = -1;
    std::intptr_t handle_ = kClosed; // a descriptor on POSIX, a HANDLE on Windows
    std::string failure_;
};

// Why ReplaceWholeFile did not replace the file; `path` is the one its words are about.
// The system's words in errors (ReadOnlyFile::Failure) in English from now on, whatever the
// user's language: for output that programs read. Set before any thread starts.
void UseEnglishSystemWords(bool english);

struct ReplaceFailure
{
    enum Reason
    {
        NONE,
        NOT_REGULAR,     // something else stands at the path: `why` says what ("a FIFO")
        CANNOT_WRITE,    // the system's words on `path`
        CANNOT_WRITE_IN, // the system's words on the folder `path`, where the new file was to be made
    };
    Reason reason = NONE;
    std::string path;
    std::string why;
};

// Replaces the regular file at `path` (or makes it) with `bytes`, whole: written beside
// it and renamed over it, so it is never half written, a failed write leaves it as it
// was, and nothing is left behind whatever ends the program. A symbolic link stays and
// the file it leads to is replaced; anything but a regular file is refused and left as
// it was, as is a file its owner made read-only. The file keeps its permissions.
ReplaceFailure ReplaceWholeFile(const std::filesystem::path& path, const std::vector<unsigned char>& bytes);

// Writes the bytes to standard output as they are (binary, never translated); empty, or
// the system's words when it could not.
std::string WriteStandardOutput(const std::vector<unsigned char>& bytes);

// Flushes what the program wrote to standard output through the C library (std::cout
// writes through it too): true when all of it since the start reached the system. Else
// false, with the system's words in `why` where it still has them; a write that failed
// at an earlier flush has lost them, and `why` is empty.
bool StandardOutputWritten(std::string& why);

// The running program's own file, links resolved; empty when the system does not say.
std::filesystem::path ExecutablePath();

// The user's own folder for programs' data, one the user may write: $XDG_DATA_HOME (when
// absolute) or ~/.local/share on Linux, ~/Library/Application Support on macOS,
// %LOCALAPPDATA% on Windows. Empty when the system names none.
std::filesystem::path UserDataFolder();

// Where in UserDataFolder the user's own firmware file goes, the same on every system.
extern const char* const kUserFirmwareFile;

// The firmware files start-up looks at, in order: the one shipped beside the program, then
// the user's own under `user_data` (UserDataFolder; none when that is empty).
std::vector<std::filesystem::path> StartUpFirmwareFiles(const std::filesystem::path& shipped,
                                                        const std::filesystem::path& user_data);

// The first of `files` that is there, whatever it is: one that cannot be read is reported,
// not passed over for the next. Empty when none is.
std::filesystem::path FirstPresentFile(const std::vector<std::filesystem::path>& files);
