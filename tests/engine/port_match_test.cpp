// Which port a name stands for: a --port value, or the window's choice before a rescan.

#include <gtest/gtest.h>

#include "transfer/port_match.h"

// Rows where two rules could answer settle which one wins: with "Tarvin 2" and "Tarvin" listed,
// "Tarvin" gives index 1, though as a part of a name it would fit both.
TEST(PortMatch, ExactNameThenIndexThenOnePart)
{
    const std::vector<std::string> two = {"Midi Through:Port 0", "Tarvin Bootloader:in"};
    // The port named "2" is at index 0 while index 2 holds "Tarvin", so the result for "2" tells a
    // name from an index.
    const std::vector<std::string> digits = {"2", "Synth", "Tarvin"};
    const struct
    {
        const char* name;
        std::vector<std::string> ports;
        // An empty string is part of every name, yet it has to be refused as no match rather than
        // as several.
        std::string wanted;
        // -1 with every refusal; candidates is filled only for several.
        int index;
        PortRefusal refusal;
        std::vector<int> candidates;
    } cases[] = {
        {"exact name", two, "Tarvin Bootloader:in", 1, PortRefusal::none, {}},
        {"index", two, "0", 0, PortRefusal::none, {}},
        {"part, another case", two, "tarvin", 1, PortRefusal::none, {}},
        {"an exact name beats an index", digits, "2", 0, PortRefusal::none, {}},
        {"an exact name beats a part", {"Tarvin 2", "Tarvin"}, "Tarvin", 1, PortRefusal::none, {}},
        {"an index past the list is a part", digits, "3", -1, PortRefusal::none_match, {}},
        {"a part of several names", {"Tarvin A:in", "Tarvin B:in", "Korg"}, "tarvin", -1, PortRefusal::several,
         {0, 1}},
        {"none", two, "Korg", -1, PortRefusal::none_match, {}},
        {"no port at all", {}, "0", -1, PortRefusal::no_ports, {}},
        {"an empty value matches nothing", two, "", -1, PortRefusal::none_match, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PortMatch match = MatchPort(c.ports, c.wanted);
        EXPECT_EQ(match.index, c.index);
        EXPECT_EQ(match.refusal, c.refusal);
        EXPECT_EQ(match.candidates, c.candidates);
    }
}
