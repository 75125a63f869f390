// The emulated interface as a WinMM driver: what RtMidi's WinMM back end and the guard rely on
// of a real one. Loaded from a copy under a name of its own: Wine hands out its own winmm for
// any file of that name while it is loaded.
#include <windows.h>
#include <mmsystem.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Interface
{
    UINT(WINAPI* count)();
    MMRESULT(WINAPI* caps)(UINT_PTR, LPMIDIOUTCAPSW, UINT);
    MMRESULT(WINAPI* open)(LPHMIDIOUT, UINT, DWORD_PTR, DWORD_PTR, DWORD);
    MMRESULT(WINAPI* close)(HMIDIOUT);
    MMRESULT(WINAPI* prepare)(HMIDIOUT, LPMIDIHDR, UINT);
    MMRESULT(WINAPI* unprepare)(HMIDIOUT, LPMIDIHDR, UINT);
    MMRESULT(WINAPI* send)(HMIDIOUT, LPMIDIHDR, UINT);
};

template <typename F> void Take(HMODULE module, const char* name, F* f)
{
    *f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    ASSERT_NE(*f, nullptr) << name;
}

class EmulatedWinMM : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        SetEnvironmentVariableA("TARVIN_WINMM_DEVICES", "Microsoft GS Wavetable Synth;2- Tarvin Bootloader");
        wchar_t path[MAX_PATH];
        GetModuleFileNameW(nullptr, path, MAX_PATH);
        std::wstring dll = path;
        dll = dll.substr(0, dll.find_last_of(L"\\/") + 1) + L"emulated-winmm\\winmm.dll";
        wchar_t folder[MAX_PATH];
        GetTempPathW(MAX_PATH, folder);
        copy_ =
            std::wstring(folder) + L"emulated_winmm_test_" + std::to_wstring(GetCurrentProcessId()) + L".dll";
        if (CopyFileW(dll.c_str(), copy_.c_str(), FALSE))
            module_ = LoadLibraryW(copy_.c_str());
    }

    static void TearDownTestSuite()
    {
        if (module_)
            FreeLibrary(module_);
        DeleteFileW(copy_.c_str());
    }

    void SetUp() override
    {
        ASSERT_NE(module_, nullptr) << "the emulated winmm.dll beside the tests";
        Take(module_, "midiOutGetNumDevs", &w.count);
        Take(module_, "midiOutGetDevCapsW", &w.caps);
        Take(module_, "midiOutOpen", &w.open);
        Take(module_, "midiOutClose", &w.close);
        Take(module_, "midiOutPrepareHeader", &w.prepare);
        Take(module_, "midiOutUnprepareHeader", &w.unprepare);
        Take(module_, "midiOutLongMsg", &w.send);
    }

    static HMODULE module_;
    static std::wstring copy_;
    Interface w{};
};

HMODULE EmulatedWinMM::module_ = nullptr;
std::wstring EmulatedWinMM::copy_;

TEST_F(EmulatedWinMM, ListsItsDevicesByTheDriversNames)
{
    ASSERT_EQ(w.count(), 2u);
    MIDIOUTCAPSW caps{};
    ASSERT_EQ(w.caps(1, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, L"2- Tarvin Bootloader");
    EXPECT_EQ(w.caps(2, &caps, sizeof caps), MMSYSERR_BADDEVICEID);
}

// A long message is the driver's until its bytes have left the wire: RtMidi waits on the
// header, the event says when it is back, and nothing comes back sooner than the wire allows.
TEST_F(EmulatedWinMM, ALongMessageIsDoneOnlyAfterItsWireTime)
{
    HANDLE done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HMIDIOUT out = nullptr;
    ASSERT_EQ(w.open(&out, 1, DWORD_PTR(done), 0, CALLBACK_EVENT), MMSYSERR_NOERROR);
    WaitForSingleObject(done, 0); // the open's own notice

    std::vector<char> bytes(521, 0x10); // the longest message, 166.7 ms at 3,125 bytes a second
    bytes.front() = char(0xF0);
    bytes.back() = char(0xF7);
    MIDIHDR header{};
    header.lpData = bytes.data();
    header.dwBufferLength = DWORD(bytes.size());
    EXPECT_EQ(w.send(out, &header, sizeof header), MIDIERR_UNPREPARED);
    ASSERT_EQ(w.prepare(out, &header, sizeof header), MMSYSERR_NOERROR);

    LARGE_INTEGER frequency, sent, back;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&sent);
    ASSERT_EQ(w.send(out, &header, sizeof header), MMSYSERR_NOERROR);
    EXPECT_FALSE(header.dwFlags & MHDR_DONE);
    EXPECT_EQ(w.unprepare(out, &header, sizeof header), MIDIERR_STILLPLAYING);
    EXPECT_EQ(w.close(out), MIDIERR_STILLPLAYING);

    ASSERT_EQ(WaitForSingleObject(done, 60000), WAIT_OBJECT_0);
    QueryPerformanceCounter(&back);
    EXPECT_TRUE(header.dwFlags & MHDR_DONE);
    EXPECT_GE(double(back.QuadPart - sent.QuadPart) / double(frequency.QuadPart), 0.166);
    EXPECT_EQ(w.unprepare(out, &header, sizeof header), MMSYSERR_NOERROR);
    EXPECT_EQ(w.close(out), MMSYSERR_NOERROR);
    CloseHandle(done);
}

// One program at a time: a second open is refused until the first is closed, as the guard
// expects of WinMM (the tests of tarvin-send.exe try it across processes).
TEST_F(EmulatedWinMM, ADeviceOpenIsRefusedUntilItIsClosed)
{
    HMIDIOUT first = nullptr, second = nullptr, other = nullptr;
    ASSERT_EQ(w.open(&first, 1, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    EXPECT_EQ(w.open(&second, 1, 0, 0, CALLBACK_NULL), MMSYSERR_ALLOCATED);
    ASSERT_EQ(w.open(&other, 0, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    EXPECT_EQ(w.close(first), MMSYSERR_NOERROR);
    ASSERT_EQ(w.open(&second, 1, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    EXPECT_EQ(w.close(second), MMSYSERR_NOERROR);
    EXPECT_EQ(w.close(other), MMSYSERR_NOERROR);
    EXPECT_EQ(w.close(other), MMSYSERR_INVALHANDLE);
}

} // namespace
