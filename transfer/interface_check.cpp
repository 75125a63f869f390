#include "transfer/interface_check.h"

#include "transfer/pacing.h"
#include "transfer/packet.h"
#include "transfer/settings_choices.h"
#include "transfer/transfer_output.h"

#include <algorithm>

namespace {

constexpr unsigned char kMarker[] = {'T', 'K'};
// Header and trailer of an update, whatever the packet size.
constexpr int kHeaderBytes = 21;
constexpr int kTrailerBytes = 13;
// How often a check waiting for its messages looks whether all are back.
constexpr std::chrono::milliseconds kPoll(20);

bool EndsMessage(const std::vector<unsigned char>& bytes)
{
    return !bytes.empty() && bytes.back() == SYSEX_END;
}

} // namespace

std::vector<unsigned char> CheckMessage(int number, int size)
{
    size = std::max(size, kCheckFrameBytes);
    std::vector<unsigned char> bytes;
    bytes.reserve(size_t(size));
    bytes.push_back(SYSEX_START);
    bytes.push_back(kCheckManufacturer);
    bytes.insert(bytes.end(), std::begin(kMarker), std::end(kMarker));
    bytes.push_back(static_cast<unsigned char>((number >> 7) & 0x7F));
    bytes.push_back(static_cast<unsigned char>(number & 0x7F));
    // Every data value turns up, shifted from one message to the next: a byte dropped,
    // doubled or changed anywhere shows.
    for (int i = int(bytes.size()); i < size - 1; ++i)
        bytes.push_back(static_cast<unsigned char>((i * 5 + number * 11) & 0x7F));
    bytes.push_back(SYSEX_END);
    return bytes;
}

int CheckMessageNumber(const std::vector<unsigned char>& bytes)
{
    if (bytes.size() < 6 || bytes[0] != SYSEX_START || bytes[1] != kCheckManufacturer ||
        bytes[2] != kMarker[0] || bytes[3] != kMarker[1] || bytes[4] > 0x7F || bytes[5] > 0x7F)
        return -1;
    return bytes[4] << 7 | bytes[5];
}

std::vector<CheckSetting> AllCheckSettings()
{
    std::vector<CheckSetting> settings;
    for (const SettingChoice& packet : kPacketSizeChoices)
        for (const SettingChoice& interval : kIntervalChoices)
            settings.push_back({packet.value, interval.value});
    return settings;
}

std::vector<int> CheckBurstSizes(int packet_size)
{
    std::vector<int> sizes{kHeaderBytes};
    sizes.insert(sizes.end(), kCheckDataMessages, DataMessageBytes(packet_size));
    sizes.push_back(kTrailerBytes);
    return sizes;
}

const char* CheckResultWord(CheckResult result)
{
    switch (result) {
    case CheckResult::lost:
        return N_("lost");
    case CheckResult::cut:
        return N_("cut");
    case CheckResult::corrupted:
        return N_("corrupted");
    case CheckResult::late:
        return N_("late");
    default:
        return N_("intact");
    }
}

std::vector<CheckArrival> SplitArrivals(const std::vector<CheckArrival>& delivered)
{
    std::vector<CheckArrival> messages;
    bool open = false; // the last message still takes bytes
    for (const CheckArrival& arrival : delivered)
        for (unsigned char b : arrival.bytes) {
            if (b == SYSEX_START || !open) {
                messages.push_back({arrival.at, {}});
                open = true;
            }
            messages.back().bytes.push_back(b);
            // Its end came with this delivery.
            messages.back().at = arrival.at;
            if (b == SYSEX_END)
                open = false;
        }
    return messages;
}

// Whole, or how much of it came back: late is judged apart, once every message's time is known.
static CheckResult Compare(const CheckSent& sent, const CheckArrival& back)
{
    if (back.bytes == sent.bytes)
        return CheckResult::intact;
    // A start of the message, with or without an F7 of the interface's own after it.
    std::vector<unsigned char> start = back.bytes;
    if (EndsMessage(start) && start.size() < sent.bytes.size())
        start.pop_back();
    if (start.size() < sent.bytes.size() && std::equal(start.begin(), start.end(), sent.bytes.begin()))
        return CheckResult::cut;
    return CheckResult::corrupted;
}

SettingVerdict JudgeSetting(const CheckSetting& setting, const std::vector<CheckSent>& sent,
                            const std::vector<CheckArrival>& messages)
{
    SettingVerdict verdict;
    verdict.setting = setting;
    verdict.messages = int(sent.size());
    verdict.result = CheckResult::intact;
    if (sent.empty())
        return verdict;
    const int first = sent.front().number;
    std::vector<bool> taken(messages.size(), false);
    std::vector<CheckResult> results;
    std::vector<long long> took(sent.size(), -1); // of those back whole
    for (size_t k = 0; k < sent.size(); ++k) {
        CheckResult result = CheckResult::lost;
        for (size_t i = 0; i < messages.size(); ++i)
            if (!taken[i] && CheckMessageNumber(messages[i].bytes) == sent[k].number) {
                taken[i] = true;
                result = Compare(sent[k], messages[i]);
                if (result == CheckResult::intact)
                    took[k] = std::chrono::duration_cast<std::chrono::milliseconds>(messages[i].at -
                                                                                    sent[k].handed_over)
                                  .count();
                break;
            }
        results.push_back(result);
    }
    // The way there and back takes its own time on any service: what counts is how much longer
    // a message took than the quickest of its setting.
    long long quickest = -1;
    for (long long ms : took)
        if (ms >= 0 && (quickest < 0 || ms < quickest))
            quickest = ms;
    for (size_t k = 0; k < sent.size(); ++k) {
        if (took[k] >= 0) {
            verdict.slowest_ms = std::max(verdict.slowest_ms, took[k] - quickest);
            if (took[k] - quickest > setting.interval_ms)
                results[k] = CheckResult::late;
        }
    }
    for (size_t i = 0; i < messages.size(); ++i) {
        const int number = CheckMessageNumber(messages[i].bytes);
        // A message of an earlier setting's that came back after its judgement is that one's.
        if (taken[i] || (number >= 0 && number < first))
            continue;
        // One as long as a lost one is that one, come back with its number changed.
        bool paired = false;
        for (size_t k = 0; k < sent.size() && !paired; ++k)
            if (results[k] == CheckResult::lost && sent[k].bytes.size() == messages[i].bytes.size()) {
                results[k] = CheckResult::corrupted;
                paired = true;
            }
        if (!paired)
            ++verdict.strays;
    }
    for (size_t k = 0; k < sent.size(); ++k) {
        ++verdict.counts[int(results[k])];
        verdict.result = std::min(verdict.result, results[k]);
    }
    if (verdict.strays > 0)
        verdict.result = std::min(verdict.result, CheckResult::corrupted);
    return verdict;
}

std::optional<CheckSetting> RecommendedSetting(const std::vector<SettingVerdict>& verdicts)
{
    std::optional<CheckSetting> best;
    for (const SettingVerdict& verdict : verdicts) {
        if (verdict.result != CheckResult::intact)
            continue;
        const CheckSetting& s = verdict.setting;
        if (!best) {
            best = s;
            continue;
        }
        const long long faster = 1LL * s.packet_size * best->interval_ms;
        const long long slower = 1LL * best->packet_size * s.interval_ms;
        if (faster > slower || (faster == slower && s.packet_size < best->packet_size))
            best = s;
    }
    return best;
}

std::string SettingVerdictText(const SettingVerdict& verdict)
{
    const std::string setting =
        FormatText(Tr(N_("%s bytes every %s ms")), {std::to_string(verdict.setting.packet_size),
                                                    std::to_string(verdict.setting.interval_ms)});
    const std::string word = Tr(CheckResultWord(verdict.result));
    if (verdict.result == CheckResult::intact)
        return FormatText(Tr(N_("%s: %s")), {setting, word});
    // Strays alone make it corrupted; they are no message of its own.
    const int count = std::max(1, verdict.Count(verdict.result));
    return FormatText(Tr(N_("%s: %s (%s of %s messages)")),
                      {setting, word, std::to_string(count), std::to_string(verdict.messages)});
}

std::string RecommendationText(const std::optional<CheckSetting>& recommended)
{
    if (!recommended)
        return Tr(N_("No setting came back intact: this interface would not carry an update. Connect the "
                     "instrument by USB, or use another MIDI interface."));
    return FormatText(Tr(N_("Recommended: %s bytes every %s ms, the fastest setting that came back intact.")),
                      {std::to_string(recommended->packet_size), std::to_string(recommended->interval_ms)});
}

int DefaultCheckInput(const std::string& output, const std::vector<std::string>& inputs)
{
    for (size_t i = 0; i < inputs.size(); ++i)
        if (inputs[i] == output)
            return int(i);
    const size_t colon = output.find(':');
    const size_t least = colon != std::string::npos && colon > 0 ? colon : 4;
    int best = -1;
    size_t best_length = 0;
    for (size_t i = 0; i < inputs.size(); ++i) {
        const size_t length =
            size_t(std::mismatch(output.begin(), output.end(), inputs[i].begin(), inputs[i].end()).first -
                   output.begin());
        if (length >= least && length > best_length) {
            best = int(i);
            best_length = length;
        }
    }
    return best;
}

long long CheckSettleMs(int packet_size)
{
    long bytes = 0;
    for (int size : CheckBurstSizes(packet_size))
        bytes += size;
    return std::chrono::duration_cast<std::chrono::milliseconds>(WireTime(bytes)).count() + 1000;
}

long long CheckSettingMs(const CheckSetting& setting)
{
    const auto gaps = static_cast<long long>(CheckBurstSizes(setting.packet_size).size()) - 1;
    return gaps * setting.interval_ms + CheckSettleMs(setting.packet_size);
}

CheckStep InterfaceCheck::Start(const std::vector<CheckSetting>& settings, TransferOutput& output,
                                CheckInput& input)
{
    if (Running() || settings.empty())
        return {};
    settings_ = settings;
    output_ = &output;
    input_ = &input;
    setting_ = 0;
    number_ = 0;
    verdicts_.clear();
    // Whatever came before the check is none of its business.
    input_->Take();
    sizes_ = CheckBurstSizes(settings_[0].packet_size);
    next_ = 0;
    sent_.clear();
    delivered_.clear();
    return SendNext();
}

CheckStep InterfaceCheck::SendNext()
{
    const CheckSetting& setting = settings_[setting_];
    CheckSent message{number_, CheckMessage(number_, sizes_[next_]), {}};
    ++number_;
    try {
        output_->Send(message.bytes);
    } catch (TransferError& error) {
        output_ = nullptr;
        CheckStep step;
        step.kind = CheckStep::failed;
        step.setting_index = int(setting_);
        step.error = error.what();
        return step;
    }
    message.handed_over = clock();
    sent_.push_back(std::move(message));
    ++next_;
    CheckStep step;
    step.kind = CheckStep::sent;
    step.setting_index = int(setting_);
    step.message = int(next_);
    if (next_ < sizes_.size()) {
        step.due = sent_.back().handed_over + std::chrono::milliseconds(setting.interval_ms);
    } else {
        settle_until_ =
            sent_.back().handed_over + std::chrono::milliseconds(CheckSettleMs(setting.packet_size));
        step.due = std::min(settle_until_, clock() + kPoll);
    }
    return step;
}

bool InterfaceCheck::AllBack() const
{
    const std::vector<CheckArrival> messages = SplitArrivals(delivered_);
    for (const CheckSent& sent : sent_) {
        const bool back = std::any_of(messages.begin(), messages.end(), [&](const CheckArrival& m) {
            return EndsMessage(m.bytes) && CheckMessageNumber(m.bytes) == sent.number;
        });
        if (!back)
            return false;
    }
    return true;
}

CheckStep InterfaceCheck::Tick()
{
    if (!Running())
        return {};
    for (CheckArrival& arrival : input_->Take())
        delivered_.push_back(std::move(arrival));
    if (next_ < sizes_.size())
        return SendNext();
    if (clock() < settle_until_ && !AllBack()) {
        CheckStep step;
        step.kind = CheckStep::waiting;
        step.setting_index = int(setting_);
        step.due = std::min(settle_until_, clock() + kPoll);
        return step;
    }
    return Judge();
}

CheckStep InterfaceCheck::Judge()
{
    CheckStep step;
    step.setting_index = int(setting_);
    step.verdict = JudgeSetting(settings_[setting_], sent_, SplitArrivals(delivered_));
    verdicts_.push_back(step.verdict);
    sent_.clear();
    delivered_.clear();
    if (++setting_ < settings_.size()) {
        sizes_ = CheckBurstSizes(settings_[setting_].packet_size);
        next_ = 0;
        step.kind = CheckStep::judged;
        step.due = clock();
        return step;
    }
    output_ = nullptr;
    input_ = nullptr;
    step.kind = CheckStep::finished;
    step.recommended = RecommendedSetting(verdicts_);
    return step;
}

void InterfaceCheck::Cancel()
{
    output_ = nullptr;
    input_ = nullptr;
}
