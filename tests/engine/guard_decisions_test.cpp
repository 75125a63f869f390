// What the destination guards decide, on names alone: each system's rule, even where its
// guard cannot run (no JACK server, no ALSA sequencer, no Windows).
#include <gtest/gtest.h>

#include "transfer/guard_decisions.h"

using Names = std::vector<std::string>;

TEST(GuardDecisions, SourcesSinceOursCountOnlyWhatCameAfterOurConnection)
{
    const std::string ours = "RtMidi Output Client:RtMidi Output";
    struct Case
    {
        const char* what;
        std::vector<SourceEvent> events;
        bool to_the_end;
        Names others;
        bool broken;
    };
    const Case cases[] = {
        {"nothing yet", {}, false, {}, false},
        {"ours alone", {{ours, true}}, true, {}, false},
        {"before ours, gone before it", {{"old:out", true}, {"old:out", false}, {ours, true}}, false, {}, false},
        {"came and went after ours", {{ours, true}, {"kbd:out", true}, {"kbd:out", false}}, false, {"kbd:out"}, false},
        {"each named once", {{ours, true}, {"a:out", true}, {"a:out", false}, {"a:out", true}, {"b:out", true}},
         false, {"a:out", "b:out"}, false},
        {"ours cut off and back", {{ours, true}, {ours, false}, {ours, true}}, false, {}, true},
        {"ours not reported yet", {{"kbd:out", true}}, false, {}, false},
        {"ours never reported, at the end", {{"kbd:out", true}}, true, {"kbd:out"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool broken = false;
        EXPECT_EQ(SourcesSinceOurs(c.events, ours, c.to_the_end, &broken), c.others);
        EXPECT_EQ(broken, c.broken);
    }
}

TEST(GuardDecisions, OwnSourceIsTheOneThatCameWithTheOpen)
{
    EXPECT_EQ(ClaimOwnSource({"kbd:out"}, {"kbd:out"}, "Tarvin:in"), std::nullopt);
    EXPECT_EQ(ClaimOwnSource({}, {"us:out"}, "Tarvin:in"), "us:out");
    EXPECT_EQ(ClaimOwnSource({"kbd:out"}, {"us:out", "kbd:out"}, "Tarvin:in"), "us:out");
    try {
        ClaimOwnSource({}, {"us:out", "kbd:out"}, "Tarvin:in");
        FAIL() << "two sources came at once";
    } catch (const TransferError& error) {
        EXPECT_EQ(error.kind(), TransferErrorKind::OtherSender);
        EXPECT_STREQ(error.what(), "Other programs (\"us:out\", \"kbd:out\") are sending to \"Tarvin:in\"; its "
                                   "messages would corrupt the update. Close it and try again.");
    }
    EXPECT_EQ(OtherSources({"a", "us", "b"}, "us"), (Names{"a", "b"}));
    EXPECT_EQ(NewSources({"a"}, {"a", "b", "b"}), (Names{"b"}));
}

TEST(GuardDecisions, OneOtherSenderIsNamedAlone)
{
    const TransferError error = OtherSendersError({"kbd:out"}, "Tarvin:in");
    EXPECT_EQ(error.kind(), TransferErrorKind::OtherSender);
    EXPECT_STREQ(error.what(), "Another program (\"kbd:out\") is sending to \"Tarvin:in\"; its messages would "
                               "corrupt the update. Close it and try again.");
}

TEST(GuardDecisions, ShortMessageBridgeIsKnownByItsClientName)
{
    const std::pair<const char*, bool> cases[] = {
        {"a2j:Tarvin [20] (playback): Tarvin MIDI 1", true},
        {"a2j-01:Tarvin [20] (playback): Tarvin MIDI 1", true},
        {"a2j-:x", false},
        {"a2j-x1:x", false},
        {"a2jx:x", false},
        {"Tarvin:a2j", false},
        {"system:midi_playback_1", false},
    };
    for (const auto& [port, bridge] : cases)
        EXPECT_EQ(IsShortMessageBridge(port), bridge) << port;
    EXPECT_EQ(ShortMessageBridgeError("a2j:x").kind(), TransferErrorKind::Refused);
}

TEST(GuardDecisions, AlsaAddressIsReadFromTheEndOfRtMidisPortName)
{
    const std::pair<const char*, std::optional<SeqAddress>> cases[] = {
        {"Tarvin:Tarvin MIDI 1 20:0", SeqAddress{20, 0}},
        {"Midi Through:Midi Through Port-0 14:0", SeqAddress{14, 0}},
        {"UM-ONE:UM-ONE MIDI 1 24:15", SeqAddress{24, 15}},
        {"Tarvin:in", std::nullopt},
        {"Tarvin:Tarvin MIDI 1 20:", std::nullopt},
        {"Tarvin:Tarvin MIDI 1 :0", std::nullopt},
        {"Tarvin:Tarvin MIDI 1 2000:0", std::nullopt},
        {"Tarvin:Tarvin MIDI 1 2a:0", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [name, address] : cases)
        EXPECT_EQ(SeqAddressOfPortName(name), address) << name;
}

TEST(GuardDecisions, WindowsPortHeldByAnotherProgramIsSaidSo)
{
    // "Allocated", or "no memory" as some drivers word it.
    for (unsigned result : {kWinMmAllocated, kWinMmNoMemory}) {
        const std::optional<TransferError> held = WinMmOpenRefusal("UM-ONE", result);
        ASSERT_TRUE(held) << result;
        EXPECT_EQ(held->kind(), TransferErrorKind::OtherSender);
        EXPECT_STREQ(held->what(), "Another program is using \"UM-ONE\". Close it and try again.");
    }
    // No error (the port opened when asked again), a bad device id: the library's words stand.
    for (unsigned result : {0u, 2u})
        EXPECT_FALSE(WinMmOpenRefusal("UM-ONE", result)) << result;
}
