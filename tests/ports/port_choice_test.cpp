// Which port the window takes by itself, from names as each system lists them.

#include <gtest/gtest.h>

#include "ports/port_choice.h"

TEST(KindOfPort, NamesAsEachSystemListsThem)
{
    const struct
    {
        const char* name;
        PortKind kind;
    } cases[] = {
        // Linux, ALSA: client, port and address. FluidSynth's client is "FLUID Synth (ID)",
        // its port "Synth input port (ID:0)", ID its process or midi.alsa_seq.id (Qsynth's
        // engine name); TiMidity++ (-iA) is client "TiMidity" with ports "TiMidity port 0" to 3.
        {"Midi Through:Midi Through Port-0 14:0", PortKind::loopback},
        {"Virtual Raw MIDI 1-0:VirMIDI 1-0 20:0", PortKind::loopback},
        {"PipeWire-System:input 128:0", PortKind::loopback},
        {"PipeWire-RT-Event:input 129:0", PortKind::loopback},
        {"FLUID Synth (2143):Synth input port (2143:0) 128:0", PortKind::software_synth},
        {"FLUID Synth (Qsynth1):Synth input port (Qsynth1:0) 130:0", PortKind::software_synth},
        {"TiMidity:TiMidity port 0 128:0", PortKind::software_synth},
        {"TiMidity:TiMidity port 3 128:3", PortKind::software_synth},
        {"UM-ONE:UM-ONE MIDI 1 24:0", PortKind::ordinary},
        {"Tarvin Bootloader:Tarvin Bootloader MIDI 1 28:0", PortKind::instrument},
        // JACK: FluidSynth's MIDI client is midi.jack.id, "fluidsynth-midi", or its audio
        // client's name where it shares that one ("fluidsynth", Qsynth's "qsynth"); its ports
        // are "midi_00" and on, one per 16 channels.
        {"fluidsynth-midi:midi_00", PortKind::software_synth},
        {"fluidsynth-midi:midi_01", PortKind::software_synth},
        {"fluidsynth:midi_00", PortKind::software_synth},
        {"qsynth:midi_00", PortKind::software_synth},
        {"system:midi_playback_1", PortKind::ordinary},
        {"Tarvin Bootloader (emulated):Tarvin Bootloader (emulated)", PortKind::instrument},
        // JACK's bridges to ALSA: a2jmidid's "a2j:CLIENT [N] (playback): PORT", PipeWire's
        // "Midi-Bridge:CLIENT:(playback_N) PORT".
        {"a2j:Midi Through [14] (playback): Midi Through Port-0", PortKind::loopback},
        {"a2j:FLUID Synth (2143) [128] (playback): Synth input port (2143:0)", PortKind::software_synth},
        {"a2j:TiMidity [128] (playback): TiMidity port 0", PortKind::software_synth},
        {"Midi-Bridge:Midi Through:(playback_0) Midi Through Port-0", PortKind::loopback},
        {"Midi-Bridge:FLUID Synth (2143):(playback_0) Synth input port (2143:0)", PortKind::software_synth},
        {"Midi-Bridge:TiMidity:(playback_1) TiMidity port 1", PortKind::software_synth},
        {"Midi-Bridge:UM-ONE:(playback_0) UM-ONE MIDI 1", PortKind::ordinary},
        {"Midi-Bridge:Tarvin Bootloader:(playback_0) Tarvin Bootloader MIDI 1", PortKind::instrument},
        // Windows multimedia: the name and the device's number.
        {"Microsoft GS Wavetable Synth 0", PortKind::software_synth},
        {"Microsoft GS Wavetable SW Synth 0", PortKind::software_synth},
        {"Microsoft MIDI Mapper", PortKind::software_synth},
        {"loopMIDI Port 1", PortKind::loopback},
        {"Focusrite USB MIDI 1", PortKind::ordinary},
        {"TARVIN BOOTLOADER 2", PortKind::instrument},
        // macOS: the driver's buses, devices by their own names; FluidSynth's destination is
        // "FluidSynth virtual port (ID)". The DLS synthesizer is an audio unit, no port.
        {"IAC Driver Bus 1", PortKind::loopback},
        {"FluidSynth virtual port (3021)", PortKind::software_synth},
        {"FluidSynth virtual port (Qsynth1)", PortKind::software_synth},
        {"IAC Driver Tarvin Bus", PortKind::instrument}, // its name says so: the user made it
        {"MIDISPORT 2x2 Anniversary Port A", PortKind::ordinary},
        {"tarvin bootloader", PortKind::instrument},
        // Parts only count where they are the known names.
        {"Through", PortKind::ordinary},
        {"Microsoft", PortKind::ordinary},
        {"Midi-Bridge:Fluid:(playback_0) Fluid MIDI 1", PortKind::ordinary},
        {"PipeWire", PortKind::ordinary},
        {"", PortKind::ordinary},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KindOfPort(c.name), c.kind);
    }
}

TEST(DefaultPort, InstrumentElseFirstOrdinaryElseNone)
{
    const std::string through = "Midi Through:Midi Through Port-0 14:0";
    const std::string gs = "Microsoft GS Wavetable Synth 0";
    const std::string iac = "IAC Driver Bus 1";
    const std::string um_one = "UM-ONE:UM-ONE MIDI 1 24:0";
    const std::string keys = "Keystation 49:Keystation 49 MIDI 1 20:0";
    const std::string tarvin = "Tarvin Bootloader:Tarvin Bootloader MIDI 1 28:0";
    const struct
    {
        const char* name;
        std::vector<std::string> ports;
        int chosen;
    } cases[] = {
        {"the instrument after a loopback and another device", {through, um_one, tarvin}, 2},
        {"the instrument in any case", {gs, "TARVIN 1"}, 1},
        {"the first instrument of two", {tarvin, "Tarvin:second 29:0"}, 0},
        {"no instrument: the first ordinary port", {through, um_one, keys}, 1},
        {"an ordinary port listed first", {keys, through}, 0},
        {"a desktop's FluidSynth on JACK before an interface",
         {"fluidsynth-midi:midi_00", "USB MIDI Interface:out"},
         1},
        {"the instrument after an interface, in capitals",
         {"USB MIDI Interface:out", "TARVIN:Bootloader"},
         1},
        {"only a loopback", {through}, -1},
        {"only loopbacks and synthesizers", {gs, "Microsoft MIDI Mapper", iac}, -1},
        {"nothing listed", {}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DefaultPort(c.ports), c.chosen);
    }
}
