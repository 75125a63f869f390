#pragma once

#include <string>
#include <vector>

// Which output port the window takes when the user has not picked one. The first port a
// system lists is seldom the instrument: Linux lists the kernel's loopback first, Windows
// its software synthesizer, and an update sent there reads as complete while the instrument
// got nothing. A port the user picks by hand is taken whatever its name.

enum class PortKind
{
    instrument,    // its name names the instrument ("Tarvin", any case, in any locale)
    ordinary,      // any other device or program
    loopback,      // a loopback to other programs (Linux "Midi Through" and virmidi, macOS
                   // "IAC Driver" buses, PipeWire's own sequencer clients, loopMIDI)
    software_synth // a synthesizer in software (Windows "Microsoft GS Wavetable Synth" and its
                   // MIDI Mapper, FluidSynth and Qsynth, TiMidity)
};

// What a port's full name, as the back end lists it, says the port is.
PortKind KindOfPort(const std::string& name);

// The first port that names the instrument; else the first that is neither a loopback nor a
// software synthesizer; else -1: the user has to choose.
int DefaultPort(const std::vector<std::string>& names);
