// Compiled on this project's machines with MinGW-w64 but not run here.
#include "platform/files.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <shlobj.h>

#include <cstdio>
#include <cstdlib>

// Converts in two passes: the first call, given no buffer, only returns the byte count, and the
// second fills a string of that size. The length is passed explicitly, so no closing null is
// counted: L"é" is one unit in and two bytes out.
static std::string Utf8(const std::wstring& text)
{
    // WideCharToMultiByte treats a length of 0 as an error, so empty text is answered before it.
    if (text.empty())
        return "";
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    // A failed first call gives size 0, so the result is an empty string and the second call
    // writes nothing.
    std::string bytes(size_t(size > 0 ? size : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), bytes.data(), size, nullptr, nullptr);
    return bytes;
}

// The system's words for an error code, without the line end it adds; empty where it
// has none.
static bool english_system_words = false;

void UseEnglishSystemWords(bool english)
{
    english_system_words = english;
}

static std::string SystemWordsIfAny(DWORD error)
{
    const DWORD flags =
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address
    // here, hence the casts below; it must be released with LocalFree.
    wchar_t* text = nullptr;
    DWORD n = 0;
    // English where the system has it; a system without English resources gives its own.
    if (english_system_words)
        n = FormatMessageW(flags, nullptr, error, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                           reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (!n)
        n = FormatMessageW(flags, nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring words = n && text ? std::wstring(text, n) : L"";
    // The words are copied by now, and LocalFree accepts the null left by a failed lookup.
    LocalFree(text);
    // "Access is denied.\r\n" becomes "Access is denied", which fits inside a longer sentence.
    while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' || words.back() == L'.'))
        words.pop_back();
    return Utf8(words);
}

// Never empty, unlike SystemWordsIfAny: a code the system has no text for, say 336, becomes "error
// 336".
static std::string SystemWords(DWORD error)
{
    const std::string words = SystemWordsIfAny(error);
    return words.empty() ? "error " + std::to_string(error) : words;
}

ReadOnlyFile::~ReadOnlyFile()
{
    Close();
}

// Checks the path's type before opening and the handle's type after it. An object can be opened
// again: the earlier file and its failure words are dropped first.
bool ReadOnlyFile::Open(const std::filesystem::path& path)
{
    Close();
    failure_.clear();
    // FilePath gives the empty path for text that is not UTF-8, so such names are reported as a
    // file not found.
    if (path.empty()) {
        failure_ = SystemWords(ERROR_FILE_NOT_FOUND);
        return false;
    }
    // Devices (COM1, \\.\pipe\...) are not regular files by this test and are never opened.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (status.type() != std::filesystem::file_type::regular) {
        // A path the test could not look at is asked again for the system's own code; a
        // folder has words of its own (ERROR_DIRECTORY_NOT_SUPPORTED, 336, which older
        // headers lack), as opening one would say "Access is denied"; a device has none.
        const bool unseen = error || status.type() == std::filesystem::file_type::not_found;
        // Called for the error code it leaves behind; if it succeeds after all, failure_ stays
        // empty.
        if (unseen && GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
            failure_ = SystemWords(GetLastError());
        else if (status.type() == std::filesystem::file_type::directory)
            failure_ = SystemWordsIfAny(336);
        return false;
    }
    // Sharing everything lets other programs write, rename or delete the file while it is being
    // read.
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        failure_ = SystemWords(GetLastError());
        return false;
    }
    // The path may lead elsewhere since the test above, so the handle itself is checked too;
    // failure_ stays empty here.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return false;
    }
    // From here the object owns the handle, and Close releases it.
    handle_ = reinterpret_cast<std::intptr_t>(file);
    return true;
}

long long ReadOnlyFile::Read(void* buffer, size_t size)
{
    if (handle_ == kClosed)
        return -1;
    // ReadFile counts in 32 bits: an uncapped size of 0x100000000 would become 0 and look like the
    // end of the file. Callers must accept fewer bytes than they asked for.
    const DWORD asked = size > 0x40000000 ? 0x40000000 : DWORD(size);
    DWORD got = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(handle_), buffer, asked, &got, nullptr)) {
        failure_ = SystemWords(GetLastError());
        return -1;
    }
    return got;
}

// Can be called repeatedly, as Open and the destructor rely on: the handle is reset to kClosed, so
// it is closed once.
void ReadOnlyFile::Close()
{
    if (handle_ != kClosed)
        CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = kClosed;
}

static std::string Kind(std::filesystem::file_type type)
{
    switch (type) {
    case std::filesystem::file_type::directory:
        return "a folder";
    case std::filesystem::file_type::character:
        return "a character device";
    case std::filesystem::file_type::block:
        return "a block device";
    case std::filesystem::file_type::fifo:
        return "a FIFO";
    case std::filesystem::file_type::socket:
        return "a socket";
    default:
        return "a file of another kind";
    }
}

// Writes in pieces that fit a DWORD: 0x50000000 bytes go as 0x40000000, then 0x10000000. A write
// of zero bytes counts as a failure, as the loop would otherwise never end.
static bool WriteAll(HANDLE file, const std::vector<unsigned char>& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const size_t left = bytes.size() - done;
        const DWORD asked = left > 0x40000000 ? 0x40000000 : DWORD(left);
        DWORD wrote = 0;
        if (!WriteFile(file, bytes.data() + done, asked, &wrote, nullptr) || wrote == 0)
            return false;
        done += wrote;
    }
    return true;
}

// Written under a hidden temporary name beside the file and moved over it; a program
// ended in between leaves the temporary behind, which POSIX avoids and Windows cannot.
ReplaceFailure ReplaceWholeFile(const std::filesystem::path& path, const std::vector<unsigned char>& bytes)
{
    const std::string named = FilePathText(path);
    std::error_code error;
    std::filesystem::path target = path;
    const std::filesystem::file_status link = std::filesystem::symlink_status(path, error);
    // When nothing stands at the path, the checks are skipped and the file is created there.
    if (link.type() != std::filesystem::file_type::not_found) {
        if (error)
            return {ReplaceFailure::CANNOT_WRITE, named, error.message()};
        const std::filesystem::file_status status = std::filesystem::status(path, error);
        if (status.type() == std::filesystem::file_type::not_found)
            return {ReplaceFailure::CANNOT_WRITE, named, "a symbolic link to nothing"};
        if (error)
            return {ReplaceFailure::CANNOT_WRITE, named, error.message()};
        if (status.type() != std::filesystem::file_type::regular)
            return {ReplaceFailure::NOT_REGULAR, named, Kind(status.type())};
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
            return {ReplaceFailure::CANNOT_WRITE, named, SystemWords(ERROR_ACCESS_DENIED)};
        // Moving onto the link's own path would replace the link, so the target becomes the file
        // it ends at.
        if (std::filesystem::is_symlink(link)) {
            target = std::filesystem::canonical(path, error);
            if (error)
                return {ReplaceFailure::CANNOT_WRITE, named, error.message()};
        }
    }
    // The temporary goes in the target's own folder, since the move below is not allowed to copy
    // between volumes. A bare name such as "out.hex" has no parent, hence ".".
    std::filesystem::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    std::filesystem::path temp;
    HANDLE file = INVALID_HANDLE_VALUE;
    DWORD last = ERROR_FILE_EXISTS;
    // CREATE_NEW refuses a name already taken, so a leftover temporary is never overwritten; the
    // next number is tried, from 0 to 99. Any other error ends the search at once.
    for (int n = 0; n < 100 && file == INVALID_HANDLE_VALUE; ++n) {
        temp =
            folder / (L".tarvin-send-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(n));
        file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED, nullptr);
        last = GetLastError();
        if (file == INVALID_HANDLE_VALUE && last != ERROR_FILE_EXISTS)
            break;
    }
    if (file == INVALID_HANDLE_VALUE)
        return {ReplaceFailure::CANNOT_WRITE_IN, FilePathText(folder), SystemWords(last)};
    // Flushed before the move, so that the target's name does not come to stand for data not yet
    // on disk.
    bool ok = WriteAll(file, bytes) && FlushFileBuffers(file);
    // Taken before CloseHandle, which could change the last error.
    DWORD failed = ok ? 0 : GetLastError();
    // The handle was opened without sharing, so the move would fail while it is open.
    CloseHandle(file);
    if (ok) {
        // The replaced file's attributes are not carried over: the new one is made plain.
        SetFileAttributesW(temp.c_str(), FILE_ATTRIBUTE_NORMAL);
        ok = MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) !=
             0;
        if (!ok)
            failed = GetLastError();
    }
    // Reached by a failed write or a failed move; `failed` was saved earlier, so deleting the
    // temporary cannot alter the reason reported.
    if (!ok) {
        DeleteFileW(temp.c_str());
        return {ReplaceFailure::CANNOT_WRITE, FilePathText(target), SystemWords(failed)};
    }
    return {};
}

std::string WriteStandardOutput(const std::vector<unsigned char>& bytes)
{
    // Text already buffered has to leave before the mode changes, or it would lose its line-end
    // translation. The stream stays binary afterwards.
    std::fflush(stdout);
    // The C runtime would turn each byte 10 into 13 10.
    _setmode(_fileno(stdout), _O_BINARY);
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size())
        return "the write failed";
    if (std::fflush(stdout) != 0)
        return "the write failed";
    return "";
}

bool StandardOutputWritten(std::string& why)
{
    why.clear();
    // Cleared so that a code left by an earlier, unrelated call is not given as the reason.
    SetLastError(0);
    if (std::fflush(stdout) != 0) {
        if (const DWORD error = GetLastError())
            why = SystemWordsIfAny(error);
        return false;
    }
    // The stream's error flag outlasts the flush that set it, so an earlier failure still gives
    // false here, with `why` empty.
    return !std::ferror(stdout);
}

bool BackslashSeparatesFolders()
{
    return true;
}

std::filesystem::path ExecutablePath()
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (n == 0)
            return {};
        // A path that does not fit is cut and the buffer's full size returned, so only a smaller
        // count means a whole path. Otherwise the buffer doubles, from 260 to 520 units and on.
        if (n < buffer.size())
            return std::filesystem::path(buffer.substr(0, n));
        buffer.resize(buffer.size() * 2);
    }
}

std::filesystem::path UserDataFolder()
{
    // A variable that is set but empty counts as absent, as it would give an empty path.
    if (const wchar_t* local = _wgetenv(L"LOCALAPPDATA"); local && *local)
        return std::filesystem::path(local);
    // A process started without the user's environment (a service, a scheduled task).
    wchar_t folder[MAX_PATH];
    if (SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder) == S_OK)
        return std::filesystem::path(folder);
    return {};
}
