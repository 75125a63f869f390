// Compiled on this project's machines with MinGW-w64 but not run here.
#include "platform/arguments.h"

#include <windows.h>
#include <shellapi.h>

static std::string Utf8(const wchar_t* text)
{
    // With -1 for the length, the size counts the terminating zero: "ab" gives 3, an empty string
    // 1, and a failure 0.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return "";
    std::string bytes(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), size, nullptr, nullptr);
    bytes.pop_back(); // the terminating zero
    return bytes;
}

std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    int count = 0;
    wchar_t** const wide = CommandLineToArgvW(GetCommandLineW(), &count);
    // Without the wide command line, the ANSI arguments are still better than none.
    if (!wide)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(Utf8(wide[i]));
    // One block holds both the pointer array and the strings, so it is freed once, after the last
    // conversion.
    LocalFree(wide);
    return arguments;
}
