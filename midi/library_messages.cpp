#include "midi/library_messages.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <streambuf>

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

namespace {

// std::cerr's buffer once a capture was made: what a capturing thread writes is kept for it,
// what the others write goes on to the buffer it had before.
class ThreadCapturingBuffer : public std::streambuf
{
public:
    explicit ThreadCapturingBuffer(std::streambuf* next) : next_(next) {}
    // The capture of the thread that writes, if any.
    static thread_local std::string* capture;

protected:
    std::streamsize xsputn(const char* text, std::streamsize n) override
    {
        if (capture) {
            capture->append(text, size_t(n));
            return n;
        }
        return next_->sputn(text, n);
    }
    int overflow(int c) override
    {
        if (c == traits_type::eof())
            return traits_type::not_eof(c);
        const char one = traits_type::to_char_type(c);
        return xsputn(&one, 1) == 1 ? c : traits_type::eof();
    }
    int sync() override { return capture ? 0 : next_->pubsync(); }

private:
    std::streambuf* next_;
};

thread_local std::string* ThreadCapturingBuffer::capture = nullptr;

} // namespace

LibraryStderrCapture::LibraryStderrCapture()
{
    static std::once_flag installed;
    // Never freed: std::cerr writes through it to the process's end.
    std::call_once(installed, [] { std::cerr.rdbuf(new ThreadCapturingBuffer(std::cerr.rdbuf())); });
    outer_ = ThreadCapturingBuffer::capture;
    ThreadCapturingBuffer::capture = &captured_;
}

LibraryStderrCapture::~LibraryStderrCapture()
{
    ThreadCapturingBuffer::capture = outer_;
    MidiLibrarySaid(captured_);
}
