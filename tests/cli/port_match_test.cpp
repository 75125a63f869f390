// Which port a --port value names.

#include <gtest/gtest.h>

#include "cli/port_match.h"

// Feeds a table of port lists and --port values to MatchPort and checks the index chosen or, where
// that is -1, the words of the refusal. Each row carries its own list, so rows can be added or
// reordered freely.
struct PortCase
{
    const char* name;
    std::vector<std::string> ports;
    std::string wanted;
    int index;            // -1: no match
    const char* in_error; // a part of the error when there is no match
};

// A part counts whatever its case, but only if a single name holds it. The empty value is a part
// of every name, yet must match none.
TEST(PortMatch, ExactNameThenIndexThenOnePart)
{
    const std::vector<std::string> two = {"Midi Through:Port 0", "Tarvin Bootloader:in"};
    // Here "2" is the name at index 0 while index 2 is "Tarvin", so expecting 0 proves the name
    // wins.
    const std::vector<std::string> digits = {"2", "Synth", "Tarvin"};
    const PortCase cases[] = {
        {"exact name", two, "Tarvin Bootloader:in", 1, ""},
        {"index", two, "0", 0, ""},
        {"part, another case", two, "tarvin", 1, ""},
        {"an exact name beats an index", digits, "2", 0, ""},
        {"an index past the list is a part", digits, "3", -1, "no MIDI output port matches \"3\""},
        {"a part of several names",
         {"Tarvin A:in", "Tarvin B:in"},
         "tarvin",
         -1,
         "\"tarvin\" matches several MIDI output ports: 0 \"Tarvin A:in\", 1 \"Tarvin B:in\""},
        {"none names the ports", two, "Korg", -1,
         "no MIDI output port matches \"Korg\"; the ports are: 0 \"Midi Through:Port 0\", 1 \"Tarvin "
         "Bootloader:in\""},
        {"no port at all", {}, "0", -1, "there is no MIDI output port"},
        {"an empty value matches nothing", two, "", -1, "no MIDI output port matches \"\""},
    };
    for (const PortCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PortMatch match = MatchPort(c.ports, c.wanted);
        EXPECT_EQ(match.index, c.index);
        // Only a fragment is sought, so each row pins the words that matter to it; a match must
        // leave the error empty.
        if (c.index < 0)
            EXPECT_NE(match.error.find(c.in_error), std::string::npos) << match.error;
        else
            EXPECT_EQ(match.error, "");
    }
}
