#include "transfer/library_messages.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>

#ifdef TARVIN_WITH_JACK
#include <jack/jack.h>
#endif
#ifdef TARVIN_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

const char kMidiVerboseVariable[] = "TARVIN_MIDI_VERBOSE";

// -1: as the environment variable says at each message.
static std::atomic<int> shown{-1};

void ShowMidiLibraryMessages(bool on)
{
    shown = on ? 1 : 0;
}

bool MidiLibraryMessagesShown()
{
    if (shown >= 0)
        return shown == 1;
    const char* value = std::getenv(kMidiVerboseVariable);
    return value && *value && std::strcmp(value, "0") != 0;
}

// JACK calls in from its own threads (a server that dies is heard on one).
void MidiLibrarySaid(const std::string& text)
{
    if (!MidiLibraryMessagesShown())
        return;
    std::string lines;
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        if (text.find_first_not_of(" \t\r", begin) < end)
            lines.append(text, begin, end - begin).push_back('\n');
        begin = end + 1;
    }
    // One write, so that lines from two threads do not mix.
    std::fputs(lines.c_str(), stderr);
    std::fflush(stderr);
}

#ifdef TARVIN_WITH_JACK
static void JackSaid(const char* text)
{
    MidiLibrarySaid(text);
}
#endif

#ifdef TARVIN_HAVE_ALSA
// In ALSA's own form: "ALSA lib seq_hw.c:466:(snd_seq_hw_open) open /dev/snd/seq failed: ...".
static void AlsaSaid(const char* file, int line, const char* function, int err, const char* format, ...)
{
    if (!MidiLibraryMessagesShown())
        return;
    char text[1024];
    int n = std::snprintf(text, sizeof text, "ALSA lib %s:%i:(%s) ", file, line, function);
    if (n > 0 && size_t(n) < sizeof text) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(text + n, sizeof text - size_t(n), format, args);
        va_end(args);
    }
    std::string said = text;
    if (err)
        said += std::string(": ") + snd_strerror(err);
    MidiLibrarySaid(said);
}
#endif

void RouteMidiLibraryMessages()
{
    static std::once_flag routed;
    std::call_once(routed, [] {
#ifdef TARVIN_WITH_JACK
        jack_set_error_function(JackSaid);
        jack_set_info_function(JackSaid);
#endif
#ifdef TARVIN_HAVE_ALSA
        snd_lib_error_set_handler(AlsaSaid);
#endif
    });
}

LibraryStderrCapture::LibraryStderrCapture() : saved_(std::cerr.rdbuf(captured_.rdbuf()))
{}

LibraryStderrCapture::~LibraryStderrCapture()
{
    std::cerr.rdbuf(saved_);
    MidiLibrarySaid(captured_.str());
}
