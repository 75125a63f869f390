#include "ports/port_choice.h"

#include "text/fold_case.h"

// The names are matched as parts in any case: each back end dresses them differently (ALSA
// adds a client and an address, JACK's bridges a prefix, Windows a number). Each is the
// part a program or system puts in every name it gives, whatever it was started with.
static const char* const kLoopbacks[] = {
    "midi through",      // Linux's kernel loopback, under ALSA, a2jmidid and PipeWire's bridge
    "virtual raw midi",  // Linux's virmidi devices, whose ports another program reads
    "iac driver",        // macOS's inter-application buses
    "pipewire-system",   // PipeWire's own ALSA sequencer clients, which feed its graph,
    "pipewire-rt-event", // and the real-time one
    "loopmidi",          // the Windows loopback driver's ports ("loopMIDI Port")
};
static const char* const kSoftwareSynths[] = {
    "microsoft gs wavetable", // Windows' built-in synthesizer, "SW" in older versions
    "microsoft midi mapper",
    "fluid synth", // FluidSynth's ALSA client, "FLUID Synth (id)"
    "fluidsynth",  // its JACK client ("fluidsynth-midi:midi_00", or shared with its audio:
                   // "fluidsynth:midi_00") and its macOS port ("FluidSynth virtual port (id)")
    "qsynth",      // FluidSynth under Qsynth, whose JACK client it names ("qsynth:midi_00")
    "timidity",    // TiMidity++'s ALSA client and ports ("TiMidity port 0" to 3)
};

static bool HasPart(const std::string& lower_name, const char* part)
{
    return lower_name.find(part) != std::string::npos;
}

PortKind KindOfPort(const std::string& name)
{
    const std::string lower = FoldedCase(name);
    if (HasPart(lower, "tarvin"))
        return PortKind::instrument;
    for (const char* part : kLoopbacks)
        if (HasPart(lower, part))
            return PortKind::loopback;
    for (const char* part : kSoftwareSynths)
        if (HasPart(lower, part))
            return PortKind::software_synth;
    return PortKind::ordinary;
}

int DefaultPort(const std::vector<std::string>& names)
{
    int ordinary = -1;
    for (size_t i = 0; i < names.size(); ++i) {
        const PortKind kind = KindOfPort(names[i]);
        if (kind == PortKind::instrument)
            return int(i);
        if (kind == PortKind::ordinary && ordinary < 0)
            ordinary = int(i);
    }
    return ordinary;
}
