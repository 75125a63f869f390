// An emulated MIDI interface for Windows programs: a winmm.dll that a program loads from its
// own folder in place of the system's, whose MIDI outputs behave as a USB interface's driver
// does and write what they play to a log for the instrument's decoder to judge. Every export
// it does not answer itself goes on to the system's winmm (winmm_system.dll beside it).
//
// Set from the environment at load:
//   TARVIN_WINMM_LOG          file each event is appended to, one a line: "MICROSECONDS
//                             DEVICE KIND HEX", DEVICE the place in the list below, KIND
//                             open, refused, close, long, short, reset or gone; a long
//                             message's time is when its last byte left the wire
//   TARVIN_WINMM_DEVICES      the output devices' names, ';' between them
//   TARVIN_WINMM_VANISH_AFTER a device is unplugged once it has played this many long messages
//   TARVIN_WINMM_SLOW_MS      a long message is done this much later than its wire time
//   TARVIN_WINMM_HOLD_WHILE   no long message is done while this file exists (a driver
//                             that stalls), so that a test can keep the device busy
//
// As a driver: a long message is done (MHDR_DONE, then the open's callback) only once its bytes
// have left at the 5-pin wire rate, one after another; a device is one program's at a time,
// across processes (a named mutex); a device that was unplugged is no longer listed and its
// handle answers MMSYSERR_NODRIVER.
// This is winmm: its functions are defined here, not imported.
#define _WINMM_
#include <windows.h>
#include <mmsystem.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

constexpr int kMaxDevices = 8;
constexpr double kWireBytesPerSecond = 3125;
const char kDefaultDevices[] = "Microsoft GS Wavetable Synth;Tarvin Bootloader (emulated)";

struct Device
{
    char name[MAXPNAMELEN] = {};
    // Written under `lock`; read without it only as a hint.
    volatile LONG gone = 0;
    LONG played = 0;
};

// One open device. The worker thread plays `queue` in order; everything in it is under `lock`.
struct Handle
{
    int device = 0;
    HANDLE owner = nullptr; // the named mutex that makes the device ours
    DWORD flags = 0;
    DWORD_PTR callback = 0;
    DWORD_PTR instance = 0;
    HANDLE worker = nullptr;
    HANDLE wake = nullptr;
    bool closing = false;
    MIDIHDR* queue[256] = {};
    int queued = 0;
    LONGLONG wire_free_us = 0; // when the wire is free for the next message
};

CRITICAL_SECTION lock;
Device devices[kMaxDevices];
int device_count = 0;
long vanish_after = -1;
long slow_ms = 0;
wchar_t hold_file[MAX_PATH] = {};
HANDLE log_file = INVALID_HANDLE_VALUE;
LARGE_INTEGER frequency;
Handle* handles[64] = {};

LONGLONG NowUs()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart / frequency.QuadPart * 1000000 +
           now.QuadPart % frequency.QuadPart * 1000000 / frequency.QuadPart;
}

// One line, appended whole: other processes write to the same file.
void Log(LONGLONG us, int device, const char* kind, const unsigned char* bytes, DWORD count)
{
    if (log_file == INVALID_HANDLE_VALUE)
        return;
    char* line = static_cast<char*>(std::malloc(64 + 2 * size_t(count)));
    if (!line)
        return;
    int at = std::sprintf(line, "%lld %d %s ", us, device, kind);
    for (DWORD i = 0; i < count; ++i)
        at += std::sprintf(line + at, "%02X", bytes[i]);
    line[at++] = '\n';
    DWORD written = 0;
    WriteFile(log_file, line, DWORD(at), &written, nullptr);
    std::free(line);
}

long EnvNumber(const char* name, long otherwise)
{
    char text[32];
    const DWORD n = GetEnvironmentVariableA(name, text, sizeof text);
    return n > 0 && n < sizeof text ? std::strtol(text, nullptr, 10) : otherwise;
}

void Load()
{
    InitializeCriticalSection(&lock);
    QueryPerformanceFrequency(&frequency);
    char list[1024];
    DWORD n = GetEnvironmentVariableA("TARVIN_WINMM_DEVICES", list, sizeof list);
    if (n == 0 || n >= sizeof list)
        std::strcpy(list, kDefaultDevices);
    for (char* name = list; name && device_count < kMaxDevices;) {
        char* next = std::strchr(name, ';');
        if (next)
            *next++ = 0;
        if (*name)
            lstrcpynA(devices[device_count++].name, name, MAXPNAMELEN);
        name = next;
    }
    vanish_after = EnvNumber("TARVIN_WINMM_VANISH_AFTER", -1);
    slow_ms = EnvNumber("TARVIN_WINMM_SLOW_MS", 0);
    n = GetEnvironmentVariableW(L"TARVIN_WINMM_HOLD_WHILE", hold_file, MAX_PATH);
    if (n >= MAX_PATH)
        hold_file[0] = 0;
    wchar_t path[MAX_PATH];
    n = GetEnvironmentVariableW(L"TARVIN_WINMM_LOG", path, MAX_PATH);
    if (n > 0 && n < MAX_PATH)
        log_file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The device listed at `id` now: unplugged devices leave the list. -1 when there is none.
int DeviceAt(UINT_PTR id)
{
    for (int d = 0; d < device_count; ++d)
        if (!devices[d].gone && id-- == 0)
            return d;
    return -1;
}

Handle* Find(HMIDIOUT h)
{
    for (Handle* handle : handles)
        if (handle && reinterpret_cast<HMIDIOUT>(handle) == h)
            return handle;
    return nullptr;
}

// Tells the program, as the open asked. Called under `lock`, which a callback calling back into
// WinMM on the same thread takes again.
void Notify(Handle* h, UINT message, DWORD_PTR param)
{
    switch (h->flags & CALLBACK_TYPEMASK) {
    case CALLBACK_FUNCTION:
        reinterpret_cast<void(CALLBACK*)(HMIDIOUT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR)>(h->callback)(
            reinterpret_cast<HMIDIOUT>(h), message, h->instance, param, 0);
        break;
    case CALLBACK_WINDOW:
        PostMessageA(reinterpret_cast<HWND>(h->callback), message, reinterpret_cast<WPARAM>(h),
                     LPARAM(param));
        break;
    case CALLBACK_THREAD:
        PostThreadMessageA(DWORD(h->callback), message, reinterpret_cast<WPARAM>(h), LPARAM(param));
        break;
    case CALLBACK_EVENT:
        SetEvent(reinterpret_cast<HANDLE>(h->callback));
        break;
    default:
        break;
    }
}

// Returns the first queued header to the program; under `lock`.
void Done(Handle* h)
{
    MIDIHDR* header = h->queue[0];
    std::memmove(h->queue, h->queue + 1, sizeof h->queue[0] * size_t(--h->queued));
    header->dwFlags = (header->dwFlags & ~MHDR_INQUEUE) | MHDR_DONE;
    Notify(h, MOM_DONE, reinterpret_cast<DWORD_PTR>(header));
}

// The device is unplugged: it leaves the list, and what it had not played comes back unplayed.
void Vanish(Handle* h)
{
    devices[h->device].gone = 1;
    Log(NowUs(), h->device, "gone", nullptr, 0);
    while (h->queued > 0)
        Done(h);
}

LONGLONG WireUs(DWORD bytes)
{
    return LONGLONG(bytes * 1e6 / kWireBytesPerSecond);
}

// Plays the queue: each message ends its wire time after the one before, or after it came.
DWORD WINAPI Play(void* parameter)
{
    Handle* h = static_cast<Handle*>(parameter);
    EnterCriticalSection(&lock);
    while (!h->closing) {
        if (h->queued == 0) {
            LeaveCriticalSection(&lock);
            WaitForSingleObject(h->wake, INFINITE);
            EnterCriticalSection(&lock);
            continue;
        }
        MIDIHDR* header = h->queue[0];
        const LONGLONG due = h->wire_free_us + slow_ms * 1000;
        const LONGLONG now = NowUs();
        if (hold_file[0] && GetFileAttributesW(hold_file) != INVALID_FILE_ATTRIBUTES) {
            LeaveCriticalSection(&lock);
            WaitForSingleObject(h->wake, 20);
            EnterCriticalSection(&lock);
            continue;
        }
        if (now < due) {
            LeaveCriticalSection(&lock);
            WaitForSingleObject(h->wake, DWORD((due - now + 999) / 1000));
            EnterCriticalSection(&lock);
            continue; // a reset or a close may have come meanwhile
        }
        if (devices[h->device].gone) {
            while (h->queued > 0)
                Done(h);
            continue;
        }
        Log(now, h->device, "long", reinterpret_cast<const unsigned char*>(header->lpData),
            header->dwBufferLength);
        Done(h);
        if (++devices[h->device].played == vanish_after)
            Vanish(h);
        if (h->queued > 0)
            h->wire_free_us = NowUs() + WireUs(h->queue[0]->dwBufferLength);
    }
    LeaveCriticalSection(&lock);
    return 0;
}

MMRESULT Gone(Handle* h)
{
    return devices[h->device].gone ? MMSYSERR_NODRIVER : MMSYSERR_NOERROR;
}

} // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        Load();
    return TRUE;
}

UINT WINAPI midiOutGetNumDevs(void)
{
    EnterCriticalSection(&lock);
    UINT count = 0;
    for (int d = 0; d < device_count; ++d)
        count += devices[d].gone ? 0 : 1;
    LeaveCriticalSection(&lock);
    return count;
}

MMRESULT WINAPI midiOutGetDevCapsA(UINT_PTR id, LPMIDIOUTCAPSA caps, UINT size)
{
    if (!caps)
        return MMSYSERR_INVALPARAM;
    EnterCriticalSection(&lock);
    const int d = DeviceAt(id);
    MIDIOUTCAPSA full = {};
    if (d >= 0) {
        full.wMid = 0xFFFF; // no registered maker or product
        full.wPid = 0xFFFF;
        full.vDriverVersion = 0x0100;
        lstrcpynA(full.szPname, devices[d].name, MAXPNAMELEN);
        full.wTechnology = MOD_MIDIPORT;
        full.wChannelMask = 0xFFFF;
    }
    LeaveCriticalSection(&lock);
    if (d < 0)
        return MMSYSERR_BADDEVICEID;
    std::memcpy(caps, &full, size < sizeof full ? size : sizeof full);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI midiOutGetDevCapsW(UINT_PTR id, LPMIDIOUTCAPSW caps, UINT size)
{
    if (!caps)
        return MMSYSERR_INVALPARAM;
    MIDIOUTCAPSA narrow;
    const MMRESULT result = midiOutGetDevCapsA(id, &narrow, sizeof narrow);
    if (result != MMSYSERR_NOERROR)
        return result;
    MIDIOUTCAPSW full = {};
    full.wMid = narrow.wMid;
    full.wPid = narrow.wPid;
    full.vDriverVersion = narrow.vDriverVersion;
    MultiByteToWideChar(CP_ACP, 0, narrow.szPname, -1, full.szPname, MAXPNAMELEN);
    full.wTechnology = narrow.wTechnology;
    full.wChannelMask = narrow.wChannelMask;
    std::memcpy(caps, &full, size < sizeof full ? size : sizeof full);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI midiOutOpen(LPHMIDIOUT out, UINT id, DWORD_PTR callback, DWORD_PTR instance, DWORD flags)
{
    if (!out)
        return MMSYSERR_INVALPARAM;
    *out = nullptr;
    EnterCriticalSection(&lock);
    const int d = DeviceAt(id == MIDI_MAPPER ? 0 : id);
    if (d < 0) {
        LeaveCriticalSection(&lock);
        return MMSYSERR_BADDEVICEID;
    }
    wchar_t name[64];
    std::swprintf(name, 64, L"Local\\TarvinEmulatedMidiOut%d", d);
    HANDLE owner = CreateMutexW(nullptr, FALSE, name);
    if (!owner || GetLastError() == ERROR_ALREADY_EXISTS) {
        if (owner)
            CloseHandle(owner);
        Log(NowUs(), d, "refused", nullptr, 0);
        LeaveCriticalSection(&lock);
        return MMSYSERR_ALLOCATED;
    }
    int slot = 0;
    while (slot < 64 && handles[slot])
        ++slot;
    Handle* h = slot < 64 ? new Handle : nullptr;
    if (!h) {
        CloseHandle(owner);
        LeaveCriticalSection(&lock);
        return MMSYSERR_NOMEM;
    }
    h->device = d;
    h->owner = owner;
    h->flags = flags;
    h->callback = callback;
    h->instance = instance;
    h->wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    h->worker = CreateThread(nullptr, 0, Play, h, 0, nullptr);
    handles[slot] = h;
    *out = reinterpret_cast<HMIDIOUT>(h);
    Log(NowUs(), d, "open", nullptr, 0);
    Notify(h, MOM_OPEN, 0);
    LeaveCriticalSection(&lock);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI midiOutClose(HMIDIOUT out)
{
    EnterCriticalSection(&lock);
    Handle* h = Find(out);
    if (!h) {
        LeaveCriticalSection(&lock);
        return MMSYSERR_INVALHANDLE;
    }
    if (h->queued > 0) {
        LeaveCriticalSection(&lock);
        return MIDIERR_STILLPLAYING;
    }
    for (Handle*& slot : handles)
        if (slot == h)
            slot = nullptr;
    h->closing = true;
    SetEvent(h->wake);
    Log(NowUs(), h->device, "close", nullptr, 0);
    Notify(h, MOM_CLOSE, 0);
    LeaveCriticalSection(&lock);
    WaitForSingleObject(h->worker, INFINITE);
    CloseHandle(h->worker);
    CloseHandle(h->wake);
    CloseHandle(h->owner);
    delete h;
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI midiOutPrepareHeader(HMIDIOUT out, LPMIDIHDR header, UINT size)
{
    if (!header || size < offsetof(MIDIHDR, dwOffset) || !header->lpData)
        return MMSYSERR_INVALPARAM;
    EnterCriticalSection(&lock);
    Handle* h = Find(out);
    MMRESULT result = h ? Gone(h) : MMSYSERR_INVALHANDLE;
    if (result == MMSYSERR_NOERROR)
        header->dwFlags = (header->dwFlags | MHDR_PREPARED) & ~MHDR_DONE;
    LeaveCriticalSection(&lock);
    return result;
}

MMRESULT WINAPI midiOutUnprepareHeader(HMIDIOUT out, LPMIDIHDR header, UINT size)
{
    if (!header || size < offsetof(MIDIHDR, dwOffset))
        return MMSYSERR_INVALPARAM;
    EnterCriticalSection(&lock);
    Handle* h = Find(out);
    MMRESULT result = h ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
    if (result == MMSYSERR_NOERROR) {
        if (header->dwFlags & MHDR_INQUEUE)
            result = MIDIERR_STILLPLAYING;
        else
            header->dwFlags &= ~MHDR_PREPARED;
    }
    LeaveCriticalSection(&lock);
    return result;
}

MMRESULT WINAPI midiOutLongMsg(HMIDIOUT out, LPMIDIHDR header, UINT size)
{
    if (!header || size < offsetof(MIDIHDR, dwOffset))
        return MMSYSERR_INVALPARAM;
    EnterCriticalSection(&lock);
    Handle* h = Find(out);
    MMRESULT result = h ? Gone(h) : MMSYSERR_INVALHANDLE;
    if (result == MMSYSERR_NOERROR && !(header->dwFlags & MHDR_PREPARED))
        result = MIDIERR_UNPREPARED;
    else if (result == MMSYSERR_NOERROR && (header->dwFlags & MHDR_INQUEUE))
        result = MIDIERR_STILLPLAYING;
    else if (result == MMSYSERR_NOERROR && h->queued == 256)
        result = MMSYSERR_NOMEM;
    if (result == MMSYSERR_NOERROR) {
        header->dwFlags = (header->dwFlags | MHDR_INQUEUE) & ~MHDR_DONE;
        if (h->queued == 0)
            h->wire_free_us = NowUs() + WireUs(header->dwBufferLength);
        h->queue[h->queued++] = header;
        SetEvent(h->wake);
    }
    LeaveCriticalSection(&lock);
    return result;
}

MMRESULT WINAPI midiOutShortMsg(HMIDIOUT out, DWORD message)
{
    EnterCriticalSection(&lock);
    Handle* h = Find(out);
    MMRESULT result = h ? Gone(h) : MMSYSERR_INVALHANDLE;
    if (result == MMSYSERR_NOERROR) {
        const unsigned char bytes[3] = {BYTE(message), BYTE(message >> 8), BYTE(message >> 16)};
        const DWORD count = bytes[0] >= 0xF0 ? 1 : (bytes[0] & 0xE0) == 0xC0 ? 2 : 3;
        Log(NowUs(), h->device, "short", bytes, count);
    }
    LeaveCriticalSection(&lock);
    return result;
}

MMRESULT WINAPI midiOutReset(HMIDIOUT out)
{
    EnterCriticalSection(&lock);
    Handle* h = Find(out);
    MMRESULT result = h ? Gone(h) : MMSYSERR_INVALHANDLE;
    if (result == MMSYSERR_NOERROR) {
        Log(NowUs(), h->device, "reset", nullptr, 0);
        while (h->queued > 0)
            Done(h);
    }
    LeaveCriticalSection(&lock);
    return result;
}

MMRESULT WINAPI midiOutGetID(HMIDIOUT out, LPUINT id)
{
    if (!id)
        return MMSYSERR_INVALPARAM;
    EnterCriticalSection(&lock);
    Handle* h = Find(out);
    MMRESULT result = h ? Gone(h) : MMSYSERR_INVALHANDLE;
    if (result == MMSYSERR_NOERROR) {
        UINT place = 0;
        for (int d = 0; d < h->device; ++d)
            place += devices[d].gone ? 0 : 1;
        *id = place;
    }
    LeaveCriticalSection(&lock);
    return result;
}

} // extern "C"
