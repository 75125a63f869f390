// Reads another program's windows the way a person sees them, for the window's test under
// Wine: which top-level windows are up, the texts of a window's controls and its status
// bar's fields. Key presses come from outside (the X server's), as a person's would.
//   window_check show TITLE SECONDS    wait for the window titled TITLE; print its texts
//   window_check wait PREFIX SECONDS   wait for a window whose title starts with PREFIX
//   window_check gone PREFIX SECONDS   wait until no such window is left
//   window_check menu SECONDS          wait for an open pop-up menu
//   window_check extents TITLE SECONDS wait for the window titled TITLE; print what each
//                                      text needs and has, and end 1 when one is cut
// Each prints what it found, one "key: value" line at a time, and ends 0 when it found it.
#include <windows.h>
#include <commctrl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// A status bar keeps its parts in its own process: each is asked for by `message` into
// `bytes` of memory lent there, and `read` gets a copy of what the bar wrote for it, or
// nullptr for a part it did not answer. Nothing is read when the memory is refused.
template <typename Read> void ReadStatusParts(HWND bar, UINT message, SIZE_T bytes, Read read)
{
    DWORD process_id = 0;
    GetWindowThreadProcessId(bar, &process_id);
    HANDLE process =
        OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, process_id);
    if (!process)
        return;
    void* remote = VirtualAllocEx(process, nullptr, bytes, MEM_COMMIT, PAGE_READWRITE);
    if (remote) {
        std::vector<unsigned char> local(bytes);
        DWORD_PTR count = 0;
        SendMessageTimeoutW(bar, SB_GETPARTS, 0, 0, SMTO_ABORTIFHUNG, 5000, &count);
        for (WPARAM part = 0; part < count; ++part) {
            DWORD_PTR result = 0;
            SIZE_T got = 0;
            const bool answered =
                SendMessageTimeoutW(bar, message, part, LPARAM(remote), SMTO_ABORTIFHUNG, 5000, &result) &&
                ReadProcessMemory(process, remote, local.data(), bytes, &got);
            read(answered ? local.data() : nullptr);
        }
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    }
    CloseHandle(process);
}

std::vector<std::wstring> StatusFields(HWND bar)
{
    const size_t chars = 2048;
    std::vector<std::wstring> fields;
    ReadStatusParts(bar, SB_GETTEXTW, chars * sizeof(wchar_t), [&](const unsigned char* memory) {
        std::wstring text;
        if (memory) {
            text.resize(chars);
            std::memcpy(text.data(), memory, chars * sizeof(wchar_t));
            text.resize(std::wcslen(text.c_str()));
        }
        fields.push_back(text);
    });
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

// ---- Extents --------------------------------------------------------------------------
// What a text needs, measured in the font its control draws with: the control's own where
// this process may use it, else the one the toolkit gives controls, the system's message
// font at the window's DPI.
struct Measure
{
    HFONT font = nullptr;
    bool own = false;
};

Measure FontOf(HWND control, UINT dpi)
{
    Measure measure;
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    LOGFONTW info = {};
    if (font && GetObjectW(font, sizeof info, &info) == sizeof info) {
        measure.font = CreateFontIndirectW(&info);
        measure.own = true;
        return measure;
    }
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof metrics;
    using ForDpi = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);
    const auto for_dpi = reinterpret_cast<ForDpi>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "SystemParametersInfoForDpi")));
    if (for_dpi)
        for_dpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi);
    else
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    measure.font = CreateFontIndirectW(&metrics.lfMessageFont);
    return measure;
}

// The text's extent as DrawText lays it out: its lines, an ampersand as a mnemonic where
// the control takes it so.
SIZE TextExtent(HWND control, const Measure& measure, const std::wstring& text, bool mnemonics)
{
    HDC dc = GetDC(control);
    HGDIOBJ before = SelectObject(dc, measure.font);
    RECT rect = {0, 0, 0, 0};
    DrawTextW(dc, text.c_str(), int(text.size()), &rect, DT_CALCRECT | (mnemonics ? 0 : DT_NOPREFIX));
    SelectObject(dc, before);
    ReleaseDC(control, dc);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

UINT DpiOf(HWND window)
{
    using ForWindow = UINT(WINAPI*)(HWND);
    const auto for_window = reinterpret_cast<ForWindow>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (for_window)
        return for_window(window);
    HDC dc = GetDC(window);
    const UINT dpi = UINT(GetDeviceCaps(dc, LOGPIXELSX));
    ReleaseDC(window, dc);
    return dpi;
}

// The status bar's part rectangles, read as its texts are.
std::vector<RECT> StatusRects(HWND bar)
{
    std::vector<RECT> rects;
    ReadStatusParts(bar, SB_GETRECT, sizeof(RECT), [&](const unsigned char* memory) {
        RECT rect = {};
        if (memory)
            std::memcpy(&rect, memory, sizeof rect);
        rects.push_back(rect);
    });
    return rects;
}

struct Fit
{
    HWND frame = nullptr;
    UINT dpi = 96;
    RECT client = {};
    int cut = 0;
};

void Report(Fit& fit, const char* what, const std::wstring& text, SIZE need, SIZE room, bool own_font)
{
    const bool fits = need.cx <= room.cx && need.cy <= room.cy;
    if (!fits)
        ++fit.cut;
    std::printf("%s %s: needs %ldx%ld of %ldx%ld%s: %s\n", fits ? "fits" : "cut", what, long(need.cx),
                long(need.cy), long(room.cx), long(room.cy), own_font ? "" : " (system font)",
                Utf8(text).c_str());
}

BOOL CALLBACK CheckChild(HWND window, LPARAM data)
{
    Fit& fit = *reinterpret_cast<Fit*>(data);
    if (!IsWindowVisible(window) || GetParent(window) != fit.frame)
        return TRUE;
    const std::wstring class_name = ClassOf(window);
    RECT rect = {};
    GetWindowRect(window, &rect);
    MapWindowPoints(HWND_DESKTOP, fit.frame, reinterpret_cast<POINT*>(&rect), 2);
    const bool inside = rect.left >= fit.client.left && rect.top >= fit.client.top &&
                        rect.right <= fit.client.right && rect.bottom <= fit.client.bottom;
    if (!inside) {
        ++fit.cut;
        std::printf("outside %s: (%ld,%ld)-(%ld,%ld) of %ldx%ld: %s\n", Utf8(class_name).c_str(),
                    long(rect.left), long(rect.top), long(rect.right), long(rect.bottom),
                    long(fit.client.right), long(fit.client.bottom), Utf8(TextOf(window)).c_str());
    }
    const Measure measure = FontOf(window, fit.dpi);
    if (class_name == STATUSCLASSNAMEW) {
        const std::vector<std::wstring> fields = StatusFields(window);
        const std::vector<RECT> rects = StatusRects(window);
        for (size_t i = 0; i < fields.size() && i < rects.size(); ++i) {
            SIZE need = TextExtent(window, measure, fields[i], false);
            // The bar draws a field's text inset by its borders on either side.
            need.cx += 2 * GetSystemMetrics(SM_CXEDGE);
            const SIZE room = {rects[i].right - rects[i].left, rects[i].bottom - rects[i].top};
            const std::string what = "status " + std::to_string(i);
            Report(fit, what.c_str(), fields[i], need, room, measure.own);
        }
    } else if (class_name == L"Static" || class_name == L"Button") {
        RECT client = {};
        GetClientRect(window, &client);
        const std::wstring text = TextOf(window);
        const std::string what = "control " + Utf8(class_name);
        Report(fit, what.c_str(), text, TextExtent(window, measure, text, true),
               {client.right, client.bottom}, measure.own);
    }
    DeleteObject(measure.font);
    return TRUE;
}

// Measures in the frame's own pixels, not in pixels scaled for a program unaware of DPI.
void BecomeDpiAware()
{
    using Context = BOOL(WINAPI*)(HANDLE);
    const auto set_context = reinterpret_cast<Context>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")));
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
    if (!set_context || !set_context(reinterpret_cast<HANDLE>(-4)))
        SetProcessDPIAware();
}

int Extents(HWND frame)
{
    Fit fit;
    fit.frame = frame;
    fit.dpi = DpiOf(frame);
    GetClientRect(frame, &fit.client);
    RECT outer = {};
    GetWindowRect(frame, &outer);
    std::printf("dpi: %u\nframe: %ldx%ld\nclient: %ldx%ld\n", fit.dpi, long(outer.right - outer.left),
                long(outer.bottom - outer.top), long(fit.client.right), long(fit.client.bottom));
    EnumChildWindows(frame, CheckChild, reinterpret_cast<LPARAM>(&fit));
    std::fflush(stdout);
    return fit.cut == 0 ? 0 : 1;
}

int Usage()
{
    std::fprintf(stderr, "usage: window_check show|wait|gone|extents TITLE SECONDS | menu SECONDS\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    const std::string command = argv[1];
    BecomeDpiAware();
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
    search.prefix = command != "show" && command != "extents";
    const double seconds = std::atof(argv[3]);
    HWND window = nullptr;
    if (command == "gone")
        return WaitFor(seconds, [&] { return FindTopLevel(search) == nullptr; }) ? 0 : 1;
    if (command != "show" && command != "wait" && command != "extents")
        return Usage();
    if (!WaitFor(seconds, [&] { return (window = FindTopLevel(search)) != nullptr; }))
        return 1;
    if (command == "extents")
        return Extents(window);
    std::printf("title: %s\n", Utf8(TextOf(window)).c_str());
    if (command == "show")
        EnumChildWindows(window, PrintChild, 0);
    std::fflush(stdout);
    return 0;
}
