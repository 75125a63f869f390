// Reads another program's windows the way a person sees them, for the window's test under
// Wine: which top-level windows are up, the texts of a window's controls and its status
// bar's fields. Key presses come from outside (the X server's), as a person's would.
//   window_check show TITLE SECONDS    wait for the window titled TITLE; print its texts
//   window_check wait PREFIX SECONDS   wait for a window whose title starts with PREFIX
//   window_check gone PREFIX SECONDS   wait until no such window is left
//   window_check menu SECONDS          wait for an open pop-up menu
// Each prints what it found, one "key: value" line at a time, and ends 0 when it found it.
#include <windows.h>
#include <commctrl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Utf8(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring Wide(const char* text)
{
    const int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring out(size_t(size > 0 ? size - 1 : 0), L'\0');
    if (size > 1)
        MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), size);
    return out;
}

std::wstring TextOf(HWND window)
{
    wchar_t buffer[1024] = {};
    GetWindowTextW(window, buffer, int(std::size(buffer)));
    return buffer;
}

std::wstring ClassOf(HWND window)
{
    wchar_t buffer[256] = {};
    GetClassNameW(window, buffer, int(std::size(buffer)));
    return buffer;
}

struct Search
{
    std::wstring text;
    bool prefix = false;
    std::wstring class_name;
    HWND found = nullptr;
};

BOOL CALLBACK MatchTopLevel(HWND window, LPARAM data)
{
    Search& search = *reinterpret_cast<Search*>(data);
    if (!IsWindowVisible(window))
        return TRUE;
    if (!search.class_name.empty()) {
        if (ClassOf(window) != search.class_name)
            return TRUE;
    } else {
        const std::wstring title = TextOf(window);
        const bool match =
            search.prefix ? title.compare(0, search.text.size(), search.text) == 0 : title == search.text;
        if (!match)
            return TRUE;
    }
    search.found = window;
    return FALSE;
}

HWND FindTopLevel(Search search)
{
    EnumWindows(MatchTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Polls until `want` says yes or the time is up: the program under test starts and draws at
// its own pace.
template <typename Condition> bool WaitFor(double seconds, Condition want)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        if (want())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// A status bar keeps its fields in its own process: the text is read into memory lent there.
std::vector<std::wstring> StatusFields(HWND bar)
{
    std::vector<std::wstring> fields;
    DWORD process_id = 0;
    GetWindowThreadProcessId(bar, &process_id);
    HANDLE process =
        OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, process_id);
    if (!process)
        return fields;
    const SIZE_T bytes = 2048 * sizeof(wchar_t);
    void* remote = VirtualAllocEx(process, nullptr, bytes, MEM_COMMIT, PAGE_READWRITE);
    if (remote) {
        DWORD_PTR count = 0;
        SendMessageTimeoutW(bar, SB_GETPARTS, 0, 0, SMTO_ABORTIFHUNG, 5000, &count);
        for (WPARAM part = 0; part < count; ++part) {
            DWORD_PTR result = 0;
            std::wstring text(2048, L'\0');
            SIZE_T read = 0;
            if (SendMessageTimeoutW(bar, SB_GETTEXTW, part, LPARAM(remote), SMTO_ABORTIFHUNG, 5000,
                                    &result) &&
                ReadProcessMemory(process, remote, text.data(), bytes, &read))
                text.resize(std::wcslen(text.c_str()));
            else
                text.clear();
            fields.push_back(text);
        }
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    }
    CloseHandle(process);
    return fields;
}

BOOL CALLBACK PrintChild(HWND window, LPARAM)
{
    const std::wstring class_name = ClassOf(window);
    if (class_name == STATUSCLASSNAMEW) {
        const std::vector<std::wstring> fields = StatusFields(window);
        for (size_t i = 0; i < fields.size(); ++i)
            std::printf("status %zu: %s\n", i, Utf8(fields[i]).c_str());
    } else if (IsWindowVisible(window)) {
        std::printf("control %s: %s\n", Utf8(class_name).c_str(), Utf8(TextOf(window)).c_str());
    }
    return TRUE;
}

int Usage()
{
    std::fprintf(stderr, "usage: window_check show|wait|gone TITLE SECONDS | menu SECONDS\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    const std::string command = argv[1];
    if (command == "menu") {
        Search search;
        search.class_name = L"#32768";
        HWND menu = nullptr;
        if (!WaitFor(std::atof(argv[2]), [&] { return (menu = FindTopLevel(search)) != nullptr; }))
            return 1;
        std::printf("menu: open\n");
        return 0;
    }
    if (argc < 4)
        return Usage();
    Search search;
    search.text = Wide(argv[2]);
    search.prefix = command != "show";
    const double seconds = std::atof(argv[3]);
    HWND window = nullptr;
    if (command == "gone")
        return WaitFor(seconds, [&] { return FindTopLevel(search) == nullptr; }) ? 0 : 1;
    if (command != "show" && command != "wait")
        return Usage();
    if (!WaitFor(seconds, [&] { return (window = FindTopLevel(search)) != nullptr; }))
        return 1;
    std::printf("title: %s\n", Utf8(TextOf(window)).c_str());
    if (command == "show")
        EnumChildWindows(window, PrintChild, 0);
    std::fflush(stdout);
    return 0;
}
