// What the destination guards decide, on names alone: each system's rule, even where its
// guard cannot run (no JACK server, no ALSA sequencer, no Windows).
#include <gtest/gtest.h>

#include "midi/guard_decisions.h"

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
        {"before ours, gone before it",
         {{"old:out", true}, {"old:out", false}, {ours, true}},
         false,
         {},
         false},
        {"came and went after ours",
         {{ours, true}, {"kbd:out", true}, {"kbd:out", false}},
         false,
         {"kbd:out"},
         false},
        {"each named once",
         {{ours, true}, {"a:out", true}, {"a:out", false}, {"a:out", true}, {"b:out", true}},
         false,
         {"a:out", "b:out"},
         false},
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
        EXPECT_STREQ(error.what(),
                     "Other programs (\"us:out\", \"kbd:out\") are sending to \"Tarvin:in\"; its "
                     "messages would corrupt the update. Close it and try again.");
    }
    EXPECT_EQ(OtherSources({"a", "us", "b"}, "us"), (Names{"a", "b"}));
    EXPECT_EQ(NewSources({"a"}, {"a", "b", "b"}), (Names{"b"}));
}

TEST(GuardDecisions, OneOtherSenderIsNamedAlone)
{
    const TransferError error = OtherSendersError({"kbd:out"}, "Tarvin:in");
    EXPECT_EQ(error.kind(), TransferErrorKind::OtherSender);
    EXPECT_STREQ(error.what(),
                 "Another program (\"kbd:out\") is sending to \"Tarvin:in\"; its messages would "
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

// What a watcher sampling the service's cycle starts makes of them, with cycles of 20 ms
// (times in ms here, in µs to the watch): a stall is a wait beyond 40 ms for the next cycle,
// seen while it lasts.
TEST(GuardDecisions, StallsAreWaitsForACycleSeenWhileTheyLast)
{
    constexpr uint64_t period = 20000;
    struct Sample
    {
        uint64_t now_ms, cycle_start_ms;
    };
    struct Case
    {
        const char* what;
        std::vector<Sample> samples;
        uint64_t end_ms; // the watch ends
        std::vector<ServiceStall> stalls;
    };
    const Case cases[] = {
        {"cycles on time", {{1000, 1000}, {1015, 1000}, {1021, 1020}, {1039, 1020}, {1041, 1040}}, 1050, {}},
        {"one cycle late, within the bound",
         {{1000, 1000}, {1021, 1020}, {1059, 1020}, {1062, 1061}},
         1070,
         {}},
        {"stopped for 100 ms",
         {{1000, 1000}, {1021, 1020}, {1070, 1020}, {1122, 1120}},
         1130,
         {{1020, 1122}}},
        // PipeWire's driver runs the missed cycles back to back, stamped with their nominal
        // times: afterwards the stall does not show in them.
        {"caught up with nominal times",
         {{1000, 1000}, {1021, 1020}, {1080, 1020}, {1123, 1100}, {1124, 1120}},
         1130,
         {{1020, 1123}}},
        {"the watcher was late itself", {{1000, 1000}, {1021, 1020}, {1150, 1140}, {1161, 1160}}, 1170, {}},
        {"under way when the watch ends", {{1000, 1000}, {1021, 1020}, {1100, 1020}}, 1200, {{1020, 1200}}},
        {"two",
         {{1000, 1000}, {1021, 1020}, {1070, 1020}, {1101, 1100}, {1150, 1100}, {1181, 1180}},
         1190,
         {{1020, 1101}, {1100, 1181}}},
        // Before our client's first cycle the service's times are whatever it left there.
        {"nothing before the first cycle", {{5000, 1}, {5010, 1}, {5021, 5020}, {5030, 5020}}, 5040, {}},
        {"no cycle times at all", {{1000, 0}, {1100, 0}}, 1200, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CycleWatch watch;
        for (const Sample& s : c.samples)
            watch.Sample(s.now_ms * 1000, s.cycle_start_ms * 1000, period);
        watch.End(c.end_ms * 1000);
        const std::vector<ServiceStall> stalls = watch.Stalls(c.end_ms * 1000 + 5000);
        ASSERT_EQ(stalls.size(), c.stalls.size());
        for (size_t i = 0; i < stalls.size(); ++i) {
            EXPECT_EQ(stalls[i].from, c.stalls[i].from * 1000);
            EXPECT_EQ(stalls[i].to, c.stalls[i].to * 1000);
        }
    }
    CycleWatch open;
    open.Sample(1000000, 1000000, period);
    open.Sample(1021000, 1020000, period);
    open.Sample(1100000, 1020000, period);
    ASSERT_EQ(open.Stalls(1150000).size(), 1u);
    EXPECT_EQ(open.Stalls(1150000)[0].to, 1150000u);
    EXPECT_EQ(StallBoundUs(5000), kStallMinimumUs);
    EXPECT_EQ(StallBoundUs(40000), 80000u);
}

TEST(GuardDecisions, AStallCountsWhenAMessageWasHandedOverNearIt)
{
    const std::vector<ServiceStall> one = {{1000000, 1300000}};
    struct Case
    {
        const char* what;
        std::vector<ServiceStall> stalls;
        std::vector<uint64_t> hand_overs;
        int near;
    };
    const Case cases[] = {
        {"no stall", {}, {1000000, 1150000}, 0},
        {"no message", one, {}, 0},
        {"handed over during it", one, {1150000}, 1},
        {"several during it count once", one, {1100000, 1250000}, 1},
        {"just before it", one, {920000}, 1},
        {"just after it", one, {1380000}, 1},
        {"well before it", one, {900000}, 0},
        {"well after it", one, {1400000}, 0},
        {"two stalls, one near a message", {{1000000, 1300000}, {3000000, 3200000}}, {1100000, 2500000}, 1},
        {"two stalls near messages", {{1000000, 1300000}, {3000000, 3200000}}, {1100000, 3100000}, 2},
        {"at the clock's start", {{10000, 200000}}, {0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(StallsNearHandOvers(c.stalls, c.hand_overs, 80000), c.near);
    }
}
