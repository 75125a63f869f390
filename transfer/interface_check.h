#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "text/translation.h"

// The interface check: with one cable from a MIDI interface's Out to its own In, test
// messages shaped as an update's go out at each setting and come back as the interface
// passes them. Nothing here knows a MIDI service: the sending, the reading and the clock
// come from whoever runs it (InterfaceCheck below), and every judgement is a pure function.
//
// A test message is System Exclusive for non-commercial use (manufacturer 0x7D), which no
// instrument's bootloader acts on: F0 7D 'T' 'K', its number in two 7-bit bytes, a pattern
// that differs from message to message and byte to byte, F7.

using CheckClock = std::chrono::steady_clock;

inline constexpr unsigned char kCheckManufacturer = 0x7D;
// Bytes of every test message besides its pattern: F0, 7D, 'T', 'K', two of number, F7.
inline constexpr int kCheckFrameBytes = 7;
// Data-sized messages in each setting's burst, between the header- and trailer-sized ones:
// enough for a buffer that fills at the setting's rate to overflow.
inline constexpr int kCheckDataMessages = 6;

// The test message numbered `number` (0 to 16383), `size` bytes long (at least kCheckFrameBytes).
std::vector<unsigned char> CheckMessage(int number, int size);
// Its number, when `bytes` open like a test message; -1 otherwise.
int CheckMessageNumber(const std::vector<unsigned char>& bytes);

struct CheckSetting
{
    int packet_size = 0;
    int interval_ms = 0;
    bool operator==(const CheckSetting& other) const
    {
        return packet_size == other.packet_size && interval_ms == other.interval_ms;
    }
};

// Every setting the Timing menu offers, in its order (packet sizes, each at every interval).
std::vector<CheckSetting> AllCheckSettings();
// Sizes of one setting's burst: the header's, kCheckDataMessages data messages', the trailer's.
std::vector<int> CheckBurstSizes(int packet_size);

// What came back of one message, the worst first.
enum class CheckResult
{
    lost,      // nothing of it came back
    cut,       // its start came back, the rest did not
    corrupted, // it came back whole in length, or longer, with other bytes
    late,      // it came back intact, but more than an interval after the quickest of its setting
    intact,
};

// Words for the user: "intact", "cut", ...
const char* CheckResultWord(CheckResult result);

struct CheckSent
{
    int number = 0;
    std::vector<unsigned char> bytes;
    CheckClock::time_point handed_over; // when the output's send returned
};

struct CheckArrival
{
    CheckClock::time_point at;
    std::vector<unsigned char> bytes;
};

// What the input delivered, as messages: a new one begins at each F0 (an interface that cuts a
// message sends no F7, and the library then hands it over joined to the next), and ends after
// its F7. Bytes before the first F0 make a message of their own.
std::vector<CheckArrival> SplitArrivals(const std::vector<CheckArrival>& delivered);

struct SettingVerdict
{
    CheckSetting setting;
    CheckResult result = CheckResult::lost; // the worst of its messages
    int messages = 0;                       // sent
    int counts[5] = {};                     // by CheckResult
    // Messages that came back that none sent would be (noise, or a message with its number
    // changed that is not as long as any lost one): they make the setting corrupted.
    int strays = 0;
    // Of what came back whole, the most any took from hand-over to arrival beyond the quickest.
    long long slowest_ms = -1;
    int Count(CheckResult r) const { return counts[int(r)]; }
};

// Judges one setting's messages by what came back (SplitArrivals' messages; those of earlier
// settings are passed over). Late means that it took more than the setting's interval longer
// than the quickest of them: the interface queues, and the bootloader would get it with no gap
// after the one before.
SettingVerdict JudgeSetting(const CheckSetting& setting, const std::vector<CheckSent>& sent,
                            const std::vector<CheckArrival>& messages);

// The fastest setting that came back intact: the most firmware bytes a second, and of two as
// fast the shorter messages. None when none did.
std::optional<CheckSetting> RecommendedSetting(const std::vector<SettingVerdict>& verdicts);

// One line for the user: "256 bytes every 150 ms: cut (6 of 8 messages)".
std::string SettingVerdictText(const SettingVerdict& verdict);
// The recommendation in a sentence, or that none came back intact and what to do.
std::string RecommendationText(const std::optional<CheckSetting>& recommended);

// Of the input ports, the one an interface whose output is `output` most likely has: the same
// name, else the longest start in common (at least a client's name: the text to the first ':',
// or 4 characters); -1 when none shares that much.
int DefaultCheckInput(const std::string& output, const std::vector<std::string>& inputs);

// How long the check of `setting` takes at most: its burst, then the wait for what is still
// on its way.
long long CheckSettingMs(const CheckSetting& setting);
// After a burst's last hand-over, how long what is still on its way is waited for: the wire
// time of the whole burst at 5-pin speed, and a second besides.
long long CheckSettleMs(int packet_size);

// Where the check reads what comes back; the MIDI library fills it on a thread of its own.
class CheckInput
{
public:
    virtual ~CheckInput() = default;
    // What arrived since the last call, in order of arrival, each stamped on arrival.
    virtual std::vector<CheckArrival> Take() = 0;
};

class TransferOutput;

// One step of a check, for whoever drives it.
struct CheckStep
{
    enum Kind
    {
        none,     // nothing is running
        waiting,  // for what is still on its way back
        sent,     // a test message left (`setting_index`, `message`)
        judged,   // a setting's burst has been judged (`verdict`)
        finished, // the last setting is judged too (`verdict`): `recommended`
        failed,   // the output failed (`error`); nothing more is sent
    } kind = none;
    int setting_index = -1;
    int message = 0; // of the setting's burst, from 1
    SettingVerdict verdict;
    std::optional<CheckSetting> recommended;
    std::string error;
    // When the next Tick is due; meaningless once the check is over.
    CheckClock::time_point due;
};

// Runs a check one step at a time, as TransferEngine runs a transfer: Start, then Tick once
// the last step's `due` has come. The output and the input must live until a step reports the
// check over; the port is opened and closed by the driver.
class InterfaceCheck
{
public:
    std::function<CheckClock::time_point()> clock = CheckClock::now;

    CheckStep Start(const std::vector<CheckSetting>& settings, TransferOutput& output, CheckInput& input);
    CheckStep Tick();
    // Ends the check at once; what is judged stays.
    void Cancel();

    bool Running() const { return output_ != nullptr; }
    const std::vector<SettingVerdict>& Verdicts() const { return verdicts_; }
    const std::vector<CheckSetting>& Settings() const { return settings_; }

private:
    CheckStep SendNext();
    CheckStep Judge();
    bool AllBack() const;

    std::vector<CheckSetting> settings_;
    TransferOutput* output_ = nullptr;
    CheckInput* input_ = nullptr;
    size_t setting_ = 0;
    std::vector<int> sizes_;
    size_t next_ = 0; // of sizes_
    int number_ = 0;
    std::vector<CheckSent> sent_;
    std::vector<CheckArrival> delivered_;
    CheckClock::time_point settle_until_;
    std::vector<SettingVerdict> verdicts_;
};
