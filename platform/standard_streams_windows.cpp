// Compiled on this project's machines with MinGW-w64 but not run here.
#include "platform/standard_streams.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

// A program started with a standard handle missing (a GUI parent, `<&-` in a POSIX-like
// shell) has no descriptor 0, 1 or 2 in the C runtime; the next file opened would take
// it. Each missing one is pointed at NUL, both for the system and for the C runtime.
void OpenClosedStandardStreams()
{
    static const DWORD which[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    std::FILE* const streams[3] = {stdin, stdout, stderr};
    for (int fd = 0; fd <= 2; ++fd) {
        const HANDLE handle = GetStdHandle(which[fd]);
        const bool missing = handle == nullptr || handle == INVALID_HANDLE_VALUE ||
                             _fileno(streams[fd]) < 0 || _get_osfhandle(_fileno(streams[fd])) < 0;
        if (!missing)
            continue;
        const HANDLE null =
            CreateFileW(L"NUL", fd == 0 ? GENERIC_READ : GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, 0, nullptr);
        if (null == INVALID_HANDLE_VALUE)
            ExitProcess(127);
        SetStdHandle(which[fd], null);
        if (!std::freopen("NUL", fd == 0 ? "r" : "w", streams[fd]))
            ExitProcess(127);
    }
}

void WritesWithoutReaderFail()
{}
