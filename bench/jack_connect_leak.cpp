// The MIDI library's JACK output makes two ring buffers each time it tries to reach a
// server and drops them when none answers (the updater tries at an Update press or a
// rescan while JACK is down). Prints what one such attempt costs.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>

#include <RtMidi.h>
#include <jack/jack.h>

#include "bench/soak/process_figures.h"

static void Silent(const char*)
{}

static void SilentMidi(RtMidiError::Type, const std::string&, void*)
{}

int main(int argc, char** argv)
{
    const int attempts = argc > 1 ? std::atoi(argv[1]) : 2000;
    // A server that is not there, and none started for it.
    setenv("JACK_NO_START_SERVER", "1", 1);
    setenv("JACK_DEFAULT_SERVER", "tarvin-no-such-server", 1);
    jack_set_error_function(Silent);
    jack_set_info_function(Silent);
    RtMidiOut out(RtMidi::UNIX_JACK, "tarvin-leak-probe");
    out.setErrorCallback(SilentMidi, nullptr);
    out.getPortCount();
    const size_t heap_before = mallinfo2().uordblks;
    const long resident_before = ReadProcessFigures().resident_kb;
    for (int i = 0; i < attempts; ++i)
        out.getPortCount();
    const double heap = double(mallinfo2().uordblks - heap_before);
    const long resident = ReadProcessFigures().resident_kb - resident_before;
    std::printf("%d connects without a server: heap +%.0f KB (%.0f bytes each), resident +%ld KB (%.0f bytes "
                "each)\n",
                attempts, heap / 1024, heap / attempts, resident, 1024.0 * resident / attempts);
    return 0;
}
