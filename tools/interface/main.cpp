// Emulated MIDI interface: a client with an input port ("MIDI Out", where a program sends) and
// an output port ("MIDI In", where it reads), joined as by a cable from the interface's Out to
// its In; with the faults of cheap interfaces on request. Exit code 0 once stopped by a
// signal, 3 on a usage or MIDI set-up error.

#include <RtMidi.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "platform/standard_streams.h"
#include "product_version.h"
#include "tools/instrument/midi_receiver.h"
#include "tools/interface/interface_model.h"
#include "midi/library_messages.h"

using Clock = std::chrono::steady_clock;

static volatile std::sig_atomic_t stop_requested = 0;

static void OnStopSignal(int)
{
    stop_requested = 1;
}

static void Say(const std::string& line)
{
    std::fputs(("[interface] " + line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

static const char kUsage[] =
    "usage: tarvin-interface [--name NAME] [--cut BYTES] [--rate BYTES_PER_SECOND [--buffer BYTES]]\n"
    "                        [--corrupt EVERY]\n"
    "       tarvin-interface --help | --version\n"
    "Passes what its port \"MIDI Out\" gets to its port \"MIDI In\", as a cable from a MIDI\n"
    "interface's Out to its In: --cut drops the rest of each message past BYTES, --rate sends\n"
    "no faster than that (a 5-pin cable: 3125) and drops a message that does not fit the\n"
    "buffer (default 1024 bytes), --corrupt changes one data byte in EVERY.\n"
    "TARVIN_MIDI_VERBOSE=1 shows what the MIDI libraries say themselves.\n";

inline constexpr char kDefaultName[] = "Tarvin Interface (emulated)";

static bool Number(const std::string& text, long* value)
{
    char* end = nullptr;
    *value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' && *value > 0;
}

int main(int argc, char** argv)
{
    OpenClosedStandardStreams();
    std::string name = kDefaultName;
    InterfaceFaults faults;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::fputs(VersionText("tarvin-interface").c_str(), stdout);
            return 0;
        }
        long value = 0;
        if (i + 1 >= argc) {
            std::fputs(kUsage, stderr);
            return 3;
        }
        const std::string text = argv[++i];
        if (arg == "--name" && !text.empty())
            name = text;
        else if (arg == "--cut" && Number(text, &value))
            faults.cut_after = int(value);
        else if (arg == "--rate" && Number(text, &value))
            faults.bytes_per_second = value;
        else if (arg == "--buffer" && Number(text, &value))
            faults.buffer_bytes = value;
        else if (arg == "--corrupt" && Number(text, &value))
            faults.corrupt_every = int(value);
        else {
            std::fputs(kUsage, stderr);
            return 3;
        }
    }
    std::signal(SIGTERM, OnStopSignal);
    std::signal(SIGINT, OnStopSignal);

    MidiReceiver receiver;
    std::string api, error;
    if (!receiver.Open(name, "MIDI Out", &api, &error)) {
        Say("error: cannot open the input port: " + error);
        return 3;
    }
    std::unique_ptr<RtMidiOut> out;
    try {
        LibraryStderrCapture capture;
        out = std::make_unique<RtMidiOut>(RtMidi::getCompiledApiByName(api), name);
        out->openVirtualPort("MIDI In");
        out->setErrorCallback(
            [](RtMidiError::Type, const std::string& text, void*) { MidiLibrarySaid(text); });
    } catch (const RtMidiError& e) {
        Say("error: cannot open the output port: " + e.getMessage());
        return 3;
    }
    Say("ready on " + api);

    InterfaceModel model(faults);
    while (!stop_requested) {
        // Short slices, so a stop signal is seen promptly.
        const Clock::time_point deadline =
            std::min(model.NextDue(), Clock::now() + std::chrono::milliseconds(50));
        ReceivedMessage message;
        if (receiver.Pop(&message, deadline))
            model.Take(std::move(message.bytes), message.arrival);
        for (InterfaceModel::Out& due : model.Due(Clock::now()))
            out->sendMessage(&due.bytes);
    }
    receiver.Close();
    out->closePort();
    // The back end's process thread lets go of what it was sending.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Say("stopped");
    return 0;
}
