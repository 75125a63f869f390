// The interface check's messages and judgements, and its steps on a clock of the test's own.
#include <gtest/gtest.h>

#include <functional>

#include "tests/transfer/engine_fixture.h"
#include "tests/instrument/wire_text.h"
#include "transfer/interface_check.h"

using std::chrono::milliseconds;

namespace {

// Tests the interface check from its messages up to its timed run. Messages are built and split
// first, then a burst as sent is judged against hand-made arrivals, and last InterfaceCheck is
// stepped through whole bursts. Every time is an offset from this zero point, and the step tests
// move their own clock to each step's due time, so nothing waits. There Start sends the first
// message and each Tick moves the check on, until a step reports that it finished or failed.
const CheckClock::time_point t0{};

CheckSent Sent(int number, int size, int at_ms = 0)
{
    return {number, CheckMessage(number, size), t0 + milliseconds(at_ms)};
}

// The time counts from t0, not from the sending: Back(b, 160) for a message sent at 150 ms is a
// trip of 10 ms.
CheckArrival Back(const WireBytes& bytes, int at_ms = 5)
{
    return {t0 + milliseconds(at_ms), bytes};
}

// Works on its own copy, so the message as sent stays whole for comparison. The index is not
// checked and must lie inside the message.
WireBytes Changed(WireBytes bytes, size_t at, unsigned char value)
{
    bytes[at] = value;
    return bytes;
}

// The first n bytes of a message, as an interface with too small a buffer passes them on. With f7
// set the piece is closed like a complete message, so only its length and content betray the cut.
// n must not exceed the message's size.
WireBytes Start(const WireBytes& bytes, size_t n, bool f7 = false)
{
    WireBytes start(bytes.begin(), bytes.begin() + long(n));
    if (f7)
        start.push_back(0xF7);
    return start;
}

} // namespace

TEST(InterfaceCheckMessages, ShapedAsTheUpdatesButNoBootloadersOwn)
{
    // The number follows the four fixed bytes as two 7-bit halves, high half first: 300 = 2 * 128
    // + 44 gives 02 2C in the next check.
    EXPECT_EQ(CheckMessage(1, 13), Bytes("F0 7D 54 4B 00 01 29 2E 33 38 3D 42 F7"));
    EXPECT_EQ(Start(CheckMessage(300, 21), 8), Bytes("F0 7D 54 4B 02 2C 02 07"));
    // A data message of the update has 8 bytes before its payload, two hex digits for each
    // firmware byte and one end byte: 9 + 2 * 256 = 521, and 9 + 2 * 64 = 137. The burst puts six
    // of these between a short first and a short last message.
    EXPECT_EQ(CheckBurstSizes(256), (std::vector<int>{21, 521, 521, 521, 521, 521, 521, 13}));
    EXPECT_EQ(CheckBurstSizes(64), (std::vector<int>{21, 137, 137, 137, 137, 137, 137, 13}));
    // The numbers lie at the edges of the 7-bit split: 127 is 00 7F, 128 is 01 00, and 16383 is 7F
    // 7F, the largest that two halves hold.
    for (int number : {0, 1, 127, 128, 16383})
        for (int size : {13, 21, 137, 521}) {
            const WireBytes m = CheckMessage(number, size);
            ASSERT_EQ(int(m.size()), size);
            EXPECT_EQ(CheckMessageNumber(m), number);
            EXPECT_EQ(m[1], 0x7D) << "never the bootloader's own identifier 04 05";
            // The first and last bytes are the SysEx frame. Between them a byte of 0x80 or more
            // would be a MIDI status byte and break the message off.
            for (size_t i = 1; i + 1 < m.size(); ++i)
                ASSERT_LT(m[i], 0x80) << "a data byte at " << i;
        }
    // Two messages of one size differ, as do two bytes a pattern's length apart.
    EXPECT_NE(Start(CheckMessage(2, 137), 40), Start(CheckMessage(3, 137), 40));
    // -1 marks bytes that carry no check number: here another identifier, and next a message that
    // ends after half of its number.
    EXPECT_EQ(CheckMessageNumber(Bytes("F0 04 05 01 30 30 F7")), -1);
    EXPECT_EQ(CheckMessageNumber(Bytes("F0 7D 54 4B 00")), -1);

    const std::vector<CheckSetting> all = AllCheckSettings();
    ASSERT_EQ(all.size(), 9u);
    EXPECT_EQ(all.front(), (CheckSetting{64, 150}));
    EXPECT_EQ(all[1], (CheckSetting{64, 250}));
    EXPECT_EQ(all.back(), (CheckSetting{256, 500}));
}

TEST(InterfaceCheckMessages, DeliveriesSplitAtEachStart)
{
    // A message begins at F0 and ends after F7 or before the next F0, whatever the deliveries'
    // borders; bytes outside a message form pieces of their own. So 12 34 F0 7D F7 56 gives three
    // pieces. A message spread over deliveries at 3 and 7 ms bears the time 7, when it was
    // complete.
    const struct
    {
        const char* what;
        std::vector<CheckArrival> delivered;
        std::vector<std::pair<WireBytes, int>> messages; // bytes, arrival in ms
    } cases[] = {
        {"a cut message joined to the next by the library",
         {Back(Bytes("F0 7D 54 4B 00 00 12 F0 7D 54 4B 00 01 F7"), 9)},
         {{Bytes("F0 7D 54 4B 00 00 12"), 9}, {Bytes("F0 7D 54 4B 00 01 F7"), 9}}},
        {"one message in two deliveries, at the second",
         {Back(Bytes("F0 7D 54"), 3), Back(Bytes("4B 00 02 F7"), 7)},
         {{Bytes("F0 7D 54 4B 00 02 F7"), 7}}},
        {"noise before a start, and after an end",
         {Back(Bytes("12 34 F0 7D F7 56"), 4)},
         {{Bytes("12 34"), 4}, {Bytes("F0 7D F7"), 4}, {Bytes("56"), 4}}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<CheckArrival> messages = SplitArrivals(c.delivered);
        ASSERT_EQ(messages.size(), c.messages.size());
        for (size_t i = 0; i < messages.size(); ++i) {
            EXPECT_EQ(messages[i].bytes, c.messages[i].first);
            EXPECT_EQ(messages[i].at, t0 + milliseconds(c.messages[i].second));
        }
    }
}

TEST(InterfaceCheckJudgement, EachFaultByItsName)
{
    const CheckSetting setting{64, 150};
    // Numbers start at 10 so that a message numbered 9 can play the straggler of an earlier
    // setting. The sendings lie one interval of 150 ms apart.
    const std::vector<CheckSent> sent = {Sent(10, 21, 0), Sent(11, 137, 150), Sent(12, 13, 300)};
    const WireBytes a = sent[0].bytes, b = sent[1].bytes, c = sent[2].bytes;
    const struct
    {
        const char* what;
        std::vector<CheckArrival> back;
        // The worst finding names the whole setting, in the order of the counts below. Lateness is
        // measured against the quickest trip: a takes 5 ms, so b, sent at 150, is still on time at
        // 305 (150 ms slower) and late at 306 (151 ms slower).
        CheckResult result;
        std::vector<int> counts; // lost, cut, corrupted, late, intact
        // Arrivals that could not be paired with a sent message. With its number changed, b is
        // still paired by its length of 137 with the one missing and counts as corrupted; cut to
        // 50 bytes as well, it matches nothing, so b is lost and the piece is a stray. A stray
        // alone makes the setting corrupted even when all three messages came back intact.
        int strays;
    } cases[] = {
        {"all back at once",
         {Back(a, 5), Back(b, 160), Back(c, 310)},
         CheckResult::intact,
         {0, 0, 0, 0, 3},
         0},
        {"one an interval slower than the quickest",
         {Back(a, 5), Back(b, 306), Back(c, 310)},
         CheckResult::late,
         {0, 0, 0, 1, 2},
         0},
        {"the way there and back is no delay",
         {Back(a, 140), Back(b, 290), Back(c, 440)},
         CheckResult::intact,
         {0, 0, 0, 0, 3},
         0},
        {"an interval slower is not late",
         {Back(a, 5), Back(b, 305), Back(c, 310)},
         CheckResult::intact,
         {0, 0, 0, 0, 3},
         0},
        {"the rest of one dropped",
         {Back(a), Back(Start(b, 64)), Back(c)},
         CheckResult::cut,
         {0, 1, 0, 0, 2},
         0},
        {"cut and closed by the interface",
         {Back(a), Back(Start(b, 64, true)), Back(c)},
         CheckResult::cut,
         {0, 1, 0, 0, 2},
         0},
        {"one byte changed",
         {Back(a), Back(Changed(b, 70, 0x00)), Back(c)},
         CheckResult::corrupted,
         {0, 0, 1, 0, 2},
         0},
        {"a byte more",
         {Back(a), Back(Changed(b, 136, 0x11)), Back(c)},
         CheckResult::corrupted,
         {0, 0, 1, 0, 2},
         0},
        {"one missing", {Back(a), Back(c)}, CheckResult::lost, {1, 0, 0, 0, 2}, 0},
        {"the worst wins",
         {Back(Start(a, 10)), Back(Changed(b, 9, 0x7F))},
         CheckResult::lost,
         {1, 1, 1, 0, 0},
         0},
        {"its number changed: back as long as the one missing",
         {Back(a), Back(Changed(b, 5, 0x50)), Back(c)},
         CheckResult::corrupted,
         {0, 0, 1, 0, 2},
         0},
        {"its number changed and cut: lost, and a stray",
         {Back(a), Back(Start(Changed(b, 5, 0x50), 50)), Back(c)},
         CheckResult::lost,
         {1, 0, 0, 0, 2},
         1},
        {"noise",
         {Back(a), Back(b), Back(Bytes("F0 01 F7")), Back(c)},
         CheckResult::corrupted,
         {0, 0, 0, 0, 3},
         1},
        {"an earlier setting's message coming late is passed over",
         {Back(CheckMessage(9, 13)), Back(a), Back(b), Back(c)},
         CheckResult::intact,
         {0, 0, 0, 0, 3},
         0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const SettingVerdict verdict = JudgeSetting(setting, sent, k.back);
        EXPECT_EQ(verdict.result, k.result);
        // The number sent, whatever came back.
        EXPECT_EQ(verdict.messages, 3);
        EXPECT_EQ(std::vector<int>(std::begin(verdict.counts), std::end(verdict.counts)), k.counts);
        EXPECT_EQ(verdict.strays, k.strays);
    }
}

TEST(InterfaceCheckJudgement, WordsAndTheRecommendation)
{
    SettingVerdict cut;
    cut.setting = {256, 150};
    cut.result = CheckResult::cut;
    cut.messages = 8;
    cut.counts[int(CheckResult::cut)] = 6;
    EXPECT_EQ(SettingVerdictText(cut), "256 bytes every 150 ms: cut (6 of 8 messages)");
    SettingVerdict intact;
    intact.setting = {64, 500};
    intact.result = CheckResult::intact;
    EXPECT_EQ(SettingVerdictText(intact), "64 bytes every 500 ms: intact");

    // Fills in only the setting and the result, which is all that the recommendation cases vary.
    const auto verdicts = [](const std::vector<std::pair<CheckSetting, CheckResult>>& results) {
        std::vector<SettingVerdict> list;
        for (const auto& [setting, result] : results) {
            SettingVerdict v;
            v.setting = setting;
            v.result = result;
            list.push_back(v);
        }
        return list;
    };
    const struct
    {
        const char* what;
        std::vector<SettingVerdict> verdicts;
        // Speed is bytes over interval, among intact settings only: 256 every 250 ms is 1024 bytes
        // a second, against about 853 for 128 every 150 ms. 256 every 500 ms and 128 every 250 ms
        // both make 512, and the shorter message wins.
        std::optional<CheckSetting> recommended;
    } cases[] = {
        {"the most bytes a second",
         verdicts({{{64, 150}, CheckResult::intact},
                   {{256, 250}, CheckResult::intact},
                   {{128, 150}, CheckResult::intact}}),
         CheckSetting{256, 250}},
        {"as fast: the shorter messages",
         verdicts({{{256, 500}, CheckResult::intact}, {{128, 250}, CheckResult::intact}}),
         CheckSetting{128, 250}},
        {"late is not intact", verdicts({{{256, 150}, CheckResult::late}, {{64, 500}, CheckResult::intact}}),
         CheckSetting{64, 500}},
        {"none intact", verdicts({{{64, 500}, CheckResult::cut}, {{64, 250}, CheckResult::lost}}),
         std::nullopt},
        {"nothing checked", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RecommendedSetting(c.verdicts), c.recommended);
    }
    EXPECT_EQ(RecommendationText(CheckSetting{128, 250}),
              "Recommended: 128 bytes every 250 ms, the fastest setting that came back intact.");
    // rfind from position 0 is a test of the beginning only, so the rest of the sentence may
    // change freely.
    EXPECT_EQ(RecommendationText(std::nullopt).rfind("No setting came back intact", 0), 0u);
}

TEST(InterfaceCheckJudgement, InputDefaultsToTheOutputsInterface)
{
    const struct
    {
        const char* output;
        std::vector<std::string> inputs;
        // The index of the input whose name best fits the output's, or -1 for none. Both
        // system:midi_capture ports share the same beginning with the output, and the first is
        // taken.
        int expected;
    } cases[] = {
        {"UM-ONE", {"Keyboard", "UM-ONE"}, 1}, // WinMM, CoreMIDI
        {"UM-ONE:UM-ONE MIDI 1 24:0", {"Midi Through:Port-0 14:0", "UM-ONE:UM-ONE MIDI 1 24:0"}, 1}, // ALSA
        {"Tarvin Interface (emulated):MIDI Out",
         {"system:capture_1", "Tarvin Interface (emulated)-01:MIDI In"},
         1}, // JACK renames the second client
        {"system:midi_playback_2", {"system:midi_capture_1", "system:midi_capture_2"}, 0},
        {"Tarvin:in", {"Other:out"}, -1},
        {"USB", {"USB2"}, -1}, // less than a name's worth in common
        {"Synth", {}, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DefaultCheckInput(c.output, c.inputs), c.expected) << c.output;
}

namespace {

// What the interface under test does to each message; the cable brings it back at once.
class FakeInterface : public TransferOutput, public CheckInput
{
public:
    // Returns what comes back for a message, changed or whole; an empty optional swallows it. By
    // default it comes back unchanged.
    std::function<std::optional<WireBytes>(const WireBytes&)> pass = [](const WireBytes& m) { return m; };
    // The test's clock, borrowed: it must be set before a message that comes back is sent, and
    // must outlive the sending.
    const CheckClock::time_point* now = nullptr;
    int sends = 0;
    void Send(const WireBytes& message) override
    {
        ++sends;
        if (auto back = pass(message))
            pending_.push_back({*now, *back});
    }
    void Close() override {}
    // Hands each arrival out once and leaves the list empty for the next burst.
    std::vector<CheckArrival> Take() override { return std::exchange(pending_, {}); }

private:
    std::vector<CheckArrival> pending_;
};

} // namespace

TEST(InterfaceCheckSteps, PacedAsAnUpdateAndJudgedPerSetting)
{
    CheckClock::time_point now = t0;
    FakeInterface interface;
    interface.now = &now;
    // Long messages lose their end, as a small buffer drops it.
    interface.pass = [](const WireBytes& m) -> std::optional<WireBytes> {
        // The limit lies between the two bursts' data messages: those of 521 bytes are cut, those
        // of 137 pass.
        return m.size() > 200 ? Start(m, 200) : m;
    };
    InterfaceCheck check;
    check.clock = [&] { return now; };
    const std::vector<CheckSetting> settings = {{256, 150}, {64, 250}};
    std::vector<long long> sent_at;
    std::vector<SettingVerdict> judged;
    CheckStep step = check.Start(settings, interface, interface);
    // The guard ends the loop if the check never finishes; the assertion after it then reports the
    // failure.
    for (int guard = 0; guard < 10000 && step.kind != CheckStep::finished; ++guard) {
        ASSERT_NE(step.kind, CheckStep::failed);
        if (step.kind == CheckStep::sent)
            sent_at.push_back(std::chrono::duration_cast<milliseconds>(now - t0).count());
        if (step.kind == CheckStep::judged)
            judged.push_back(step.verdict);
        ASSERT_GE(step.due, now);
        now = step.due;
        step = check.Tick();
    }
    ASSERT_EQ(step.kind, CheckStep::finished);
    // The last setting's verdict comes with the finishing step, not in a judged step of its own,
    // so it is added here.
    judged.push_back(step.verdict);
    ASSERT_EQ(judged.size(), 2u);
    EXPECT_EQ(judged[0].result, CheckResult::cut);
    // Only the data messages are cut, since the first and last of the burst, 21 and 13 bytes, are
    // under the limit.
    EXPECT_EQ(judged[0].Count(CheckResult::cut), kCheckDataMessages);
    EXPECT_EQ(judged[1].result, CheckResult::intact);
    EXPECT_EQ(step.recommended, (CheckSetting{64, 250}));
    EXPECT_FALSE(check.Running());

    // One interval apart; a cut burst waits out its settle time, a whole one goes on at once.
    const long long settle = CheckSettleMs(256);
    std::vector<long long> expected;
    for (int i = 0; i < 8; ++i)
        expected.push_back(i * 150);
    // The first burst's last message leaves at 7 * 150 = 1050 ms, and the settle time counts from
    // there to the second burst's first.
    for (int i = 0; i < 8; ++i)
        expected.push_back(7 * 150 + settle + i * 250);
    EXPECT_EQ(sent_at, expected);
    EXPECT_EQ(interface.sends, 16);
}

TEST(InterfaceCheckSteps, AFailingOutputEndsTheCheck)
{
    CheckClock::time_point now = t0;
    RecordingOutput output;
    output.fail_on_send = 3;
    // Serves as input only. The messages go to the other object, so its unset clock pointer is
    // never read.
    FakeInterface input;
    InterfaceCheck check;
    check.clock = [&] { return now; };
    CheckStep step = check.Start({{64, 150}}, output, input);
    while (step.kind == CheckStep::sent) {
        now = step.due;
        step = check.Tick();
    }
    EXPECT_EQ(step.kind, CheckStep::failed);
    EXPECT_EQ(step.error, "The output failed at message 3.");
    EXPECT_FALSE(check.Running());
    // After the failure a further Tick does nothing and does not repeat the error.
    EXPECT_EQ(check.Tick().kind, CheckStep::none);
}
