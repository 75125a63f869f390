// How a port's name is shown where room is short: the window's device line, tarvin-send's
// list and verdicts.

#include <gtest/gtest.h>

#include "ports/port_label.h"

TEST(ReadablePortName, FoldsOnlyEqualJackPartsAndShortensInTheMiddle)
{
    const std::string emulated = "Tarvin Bootloader (emulated):Tarvin Bootloader (emulated)";
    const struct
    {
        const char* name;
        std::string port;
        std::size_t width;
        std::string shown;
    } cases[] = {
        {"JACK, equal parts", "Synth:Synth", 44, "Synth"},
        {"JACK, long equal parts fold and then fit", emulated, 44, "Tarvin Bootloader (emulated)"},
        {"JACK, different parts", "a2j:Midi Through [14] (playback): Midi Through Port-0", 80,
         "a2j:Midi Through [14] (playback): Midi Through Port-0"},
        {"JACK, a port name with a colon of its own", "Synth:Synth:2", 44, "Synth:Synth:2"},
        {"JACK, equal parts differing in case", "synth:Synth", 44, "synth:Synth"},
        {"ALSA: client and port followed by the address", "Tarvin:Tarvin 128:0", 44, "Tarvin:Tarvin 128:0"},
        {"Windows: a device number, no colon", "Tarvin Bootloader 1", 44, "Tarvin Bootloader 1"},
        {"empty parts are no JACK name", ":", 44, ":"},
        {"empty client", ":x", 44, ":x"},
        {"nothing", "", 44, ""},
        {"exactly the width", "abcdefghij", 10, "abcdefghij"},
        {"one over: start and end stay", "abcdefghijk", 10, "abcde\xE2\x80\xA6hijk"},
        {"long ALSA name keeps its address",
         "Tarvin Bootloader Interface:Tarvin Bootloader Interface MIDI 1 24:0", 30,
         "Tarvin Bootload\xE2\x80\xA6"
         "ce MIDI 1 24:0"},
        {"folds before it measures", emulated, 20,
         "Tarvin Boo\xE2\x80\xA6"
         "emulated)"},
        {"characters, not bytes: nothing cut in two", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 4,
         "\xC3\xA9\xC3\xA9\xE2\x80\xA6\xC3\xA9"},
        {"a width below 3 counts as 3", "abcdef", 0,
         "a\xE2\x80\xA6"
         "f"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadablePortName(c.port, c.width), c.shown);
    }
}

TEST(DistinctPortNames, ReadableUnlessTwoWouldReadTheSame)
{
    const std::string a = "Tarvin Bootloader Interface A USB MIDI Port Number 2:in";
    const std::string b = "Tarvin Bootloader Interface B USB MIDI Port Number 2:in";
    const struct
    {
        const char* name;
        std::vector<std::string> ports;
        std::vector<std::string> shown;
    } cases[] = {
        {"one port", {"Synth:Synth"}, {"Synth"}},
        {"different short names", {"Synth:Synth", "Tarvin:in"}, {"Synth", "Tarvin:in"}},
        {"long names differing in the middle are given whole", {a, b, "Synth:Synth"}, {a, b, "Synth"}},
        {"long names differing at the end stay short",
         {a, a + "x"},
         {ReadablePortName(a), ReadablePortName(a + "x")}},
        {"none", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DistinctPortNames(c.ports), c.shown);
    }
    ASSERT_EQ(ReadablePortName(a), ReadablePortName(b));
}
