// Which port a name stands for: a --port value, or the window's choice before a rescan.

#include <gtest/gtest.h>

#include "ports/port_match.h"

TEST(PortMatch, ExactNameThenNameWithoutNumberThenIndexThenOnePart)
{
    const std::vector<std::string> two = {"Midi Through:Port 0", "Tarvin Bootloader:in"};
    const std::vector<std::string> digits = {"2", "Synth", "Tarvin"};
    const struct
    {
        const char* name;
        std::vector<std::string> ports;
        std::string wanted;
        int index;
        PortRefusal refusal;
        std::vector<int> candidates;
        PortNumbering numbering = PortNumbering::none;
    } cases[] = {
        {"exact name", two, "Tarvin Bootloader:in", 1, PortRefusal::none, {}},
        {"index", two, "0", 0, PortRefusal::none, {}},
        {"part, another case", two, "tarvin", 1, PortRefusal::none, {}},
        {"an exact name beats an index", digits, "2", 0, PortRefusal::none, {}},
        {"an exact name beats a part", {"Tarvin 2", "Tarvin"}, "Tarvin", 1, PortRefusal::none, {}},
        {"a JACK name \"1:1\" as list prints it, not index 1",
         {"Synth:in", "Tarvin:in", "1:1"},
         "1:1",
         2,
         PortRefusal::none,
         {}},
        {"a name with an escape sequence as list prints it",
         {"Tarvin:in", "\x1b[2JX:in"},
         "\\x1b[2JX:in",
         1,
         PortRefusal::none,
         {}},
        {"a name with a newline as list prints it",
         {"Evil\n0 Tarvin Bootloader:in", "Tarvin Bootloader:in"},
         "Evil\\n0 Tarvin Bootloader:in",
         0,
         PortRefusal::none,
         {}},
        {"a part of a name as list prints it",
         {"Tarvin:in", "\x1b[2JX:in"},
         "x1b[2jx",
         1,
         PortRefusal::none,
         {}},
        {"an index past the list is a part", digits, "3", -1, PortRefusal::none_match, {}},
        {"a part of several names",
         {"Tarvin A:in", "Tarvin B:in", "Korg"},
         "tarvin",
         -1,
         PortRefusal::several,
         {0, 1}},
        {"none", two, "Korg", -1, PortRefusal::none_match, {}},
        {"no port at all", {}, "0", -1, PortRefusal::no_ports, {}},
        {"an empty value matches nothing", two, "", -1, PortRefusal::none_match, {}},
        // Windows multimedia: the number after each name moves when a device is plugged in.
        {"a number that moved",
         {"Microsoft GS Wavetable Synth 0", "USB MIDI 1", "Tarvin Bootloader 2"},
         "Tarvin Bootloader 1",
         2,
         PortRefusal::none,
         {},
         PortNumbering::space_number},
        {"the exact numbered name first",
         {"Tarvin Bootloader 12", "Tarvin Bootloader 1"},
         "Tarvin Bootloader 1",
         1,
         PortRefusal::none,
         {},
         PortNumbering::space_number},
        {"two of the name: neither, not even the one it is a part of",
         {"Tarvin Bootloader 12", "Tarvin Bootloader 3", "Synth 0"},
         "Tarvin Bootloader 1",
         -1,
         PortRefusal::several,
         {0, 1},
         PortNumbering::space_number},
        {"a name that only begins another",
         {"Tarvin Bootloader 2"},
         "Tarvin 1",
         -1,
         PortRefusal::none_match,
         {},
         PortNumbering::space_number},
        {"an index stays an index",
         {"Synth 0", "Tarvin Bootloader 1"},
         "1",
         1,
         PortRefusal::none,
         {},
         PortNumbering::space_number},
        {"an empty value matches nothing, numbered",
         {"Synth 0"},
         "",
         -1,
         PortRefusal::none_match,
         {},
         PortNumbering::space_number},
        {"no numbers dropped where the back end adds none",
         {"Tarvin Bootloader 2"},
         "Tarvin Bootloader 1",
         -1,
         PortRefusal::none_match,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PortMatch match = MatchPort(c.ports, c.wanted, c.numbering);
        EXPECT_EQ(match.index, c.index);
        EXPECT_EQ(match.refusal, c.refusal);
        EXPECT_EQ(match.candidates, c.candidates);
    }
}
