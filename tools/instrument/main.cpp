// Emulated bootloader: receives firmware transfers on a virtual MIDI input port and
// prints one PASS or FAIL line for each. Exit code 0 when every transfer passed,
// 1 when one failed, 2 when it gave up waiting, 3 on a usage or MIDI set-up error.
// With --check FILE.syx it judges the transfers in a file instead, with no MIDI at all; with
// --replay LOG those an emulated interface played, at the times it played them.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/standard_streams.h"
#include "product_version.h"
#include "tools/instrument/midi_receiver.h"
#include "tools/instrument/played_log.h"
#include "tools/instrument/port_name.h"
#include "tools/instrument/sysex_verifier.h"
#include "tools/instrument/syx_file.h"

using Clock = std::chrono::steady_clock;

static volatile std::sig_atomic_t stop_requested = 0;

static void OnStopSignal(int)
{
    stop_requested = 1;
}

static void Say(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

namespace {

struct Options
{
    int transfers = 1;
    double timeout_s = 120;
    double idle_timeout_s = 10;
    std::string port = kInstrumentPortName;
    std::string output;
    std::string gaps;
    double min_gap_ms = 0;
    std::string check;  // a .syx file to judge offline
    std::string replay; // an emulated interface's log to judge offline
    int device = 0;     // the log's device that is the instrument
    bool help = false;
    bool version = false;
};

} // namespace

static const char kUsage[] =
    "usage: tarvin-instrument [--transfers N] [--timeout SECONDS] [--idle-timeout SECONDS]\n"
    "                         [--port NAME] [--output FILE] [--gaps FILE] [--min-gap MS]\n"
    "       tarvin-instrument --check FILE.syx [--output FILE]\n"
    "       tarvin-instrument --replay LOG [--device N] [--transfers N] [--output FILE]\n"
    "                         [--gaps FILE] [--min-gap MS]\n"
    "       tarvin-instrument --help | --version\n"
    "TARVIN_MIDI_VERBOSE=1 shows what the MIDI libraries say themselves.\n";

static bool ParseOptions(int argc, char** argv, Options* o)
{
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            o->help = true;
            return true;
        }
        if (arg == "--version") {
            o->version = true;
            return true;
        }
        if (i + 1 >= argc)
            return false;
        std::string value = argv[++i];
        char* end = nullptr;
        if (arg == "--transfers") {
            o->transfers = static_cast<int>(std::strtol(value.c_str(), &end, 10));
            if (*end || o->transfers < 1)
                return false;
        } else if (arg == "--timeout" || arg == "--idle-timeout") {
            double seconds = std::strtod(value.c_str(), &end);
            if (*end || !(seconds > 0))
                return false;
            (arg == "--timeout" ? o->timeout_s : o->idle_timeout_s) = seconds;
        } else if (arg == "--min-gap") {
            o->min_gap_ms = std::strtod(value.c_str(), &end);
            if (*end || !(o->min_gap_ms >= 0))
                return false;
        } else if (arg == "--port") {
            o->port = value;
        } else if (arg == "--output") {
            o->output = value;
        } else if (arg == "--gaps") {
            o->gaps = value;
        } else if (arg == "--check") {
            o->check = value;
        } else if (arg == "--replay") {
            o->replay = value;
        } else if (arg == "--device") {
            o->device = static_cast<int>(std::strtol(value.c_str(), &end, 10));
            if (*end || o->device < 0)
                return false;
        } else {
            return false;
        }
    }
    return true;
}

static std::string SecondsText(double s)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g s", s);
    return text;
}

static Clock::duration Seconds(double s)
{
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

static void WriteImage(const std::string& path, const TransferVerdict& v, int* failed)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(v.image.data()), static_cast<std::streamsize>(v.image.size()));
    Say(out ? "info: wrote " + std::to_string(v.image.size()) + " bytes to " + path
            : "info: cannot write " + path);
    if (!out)
        ++*failed;
}

// Says what the verifier judged, as each transfer ends, and keeps count.
class Judgement
{
public:
    // Untimed, for messages whose arrival times mean nothing: no span and no gaps are said.
    explicit Judgement(const Options& options, bool timed = true) : options_(options), timed_(timed) {}

    // Opens the gaps file, if one was asked for; false when it cannot be written.
    bool Open()
    {
        if (options_.gaps.empty())
            return true;
        gaps_file_.open(options_.gaps, std::ios::trunc);
        if (!gaps_file_)
            Say("error: cannot write " + options_.gaps);
        return bool(gaps_file_);
    }

    void Report(const FeedResult& r)
    {
        for (const std::string& note : r.notes)
            Say("info: " + note);
        for (const TransferVerdict& v : r.verdicts) {
            Say(v.line);
            ++judged_;
            if (!v.pass)
                ++failed_;
            if (timed_) {
                if (v.pass)
                    Say("info: header to trailer " + std::to_string(v.span_ms) + " ms");
                for (double gap : v.gaps_ms)
                    gaps_file_ << gap << "\n";
                gaps_file_.flush();
            }
            if (v.pass && !options_.output.empty())
                WriteImage(options_.output, v, &failed_);
        }
    }

    // 0 when every transfer asked for passed, 1 when one failed, 2 when too few came.
    int Status() const { return failed_ > 0 ? 1 : judged_ < options_.transfers ? 2 : 0; }
    int Judged() const { return judged_; }
    int Failed() const { return failed_; }

private:
    const Options& options_;
    const bool timed_;
    std::ofstream gaps_file_;
    int judged_ = 0, failed_ = 0;
};

// Judges the messages an emulated interface's log says its device played, with their times.
static int Replay(const Options& options)
{
    std::ifstream in(options.replay, std::ios::binary);
    if (!in) {
        Say("error: cannot read " + options.replay);
        return 3;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<PlayedMessage> played;
    std::string error;
    if (!ReadPlayedLog(text, options.device, &played, &error)) {
        Say("error: " + options.replay + ": " + error);
        return 3;
    }
    Judgement judgement(options);
    if (!judgement.Open())
        return 3;
    SysexVerifier verifier;
    verifier.SetMinimumGap(options.min_gap_ms);
    const Clock::time_point start = Clock::now();
    for (const PlayedMessage& m : played)
        judgement.Report(verifier.Feed(m.bytes, start + std::chrono::microseconds(m.time_us)));
    judgement.Report(verifier.Finish());
    if (judgement.Judged() < options.transfers)
        Say("TIMEOUT: the log holds " + std::to_string(judgement.Judged()) + " of " +
            std::to_string(options.transfers) + " transfer(s)");
    return judgement.Status();
}

// Judges the transfers a .syx file holds, as if its messages had come over MIDI.
static int CheckFile(const Options& options)
{
    std::ifstream in(options.check, std::ios::binary);
    if (!in) {
        Say("error: cannot read " + options.check);
        return 3;
    }
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    SysexVerifier verifier;
    Judgement judgement(options, false);
    const Clock::time_point arrival = Clock::now();
    for (const std::vector<unsigned char>& message : SplitSysex(bytes))
        judgement.Report(verifier.Feed(message, arrival));
    judgement.Report(verifier.Finish());
    if (judgement.Judged() == 0) {
        Say("FAIL: no firmware transfer in " + options.check);
        return 1;
    }
    return judgement.Failed() > 0 ? 1 : 0;
}

int main(int argc, char** argv)
{
    OpenClosedStandardStreams();
    Options options;
    if (!ParseOptions(argc, argv, &options)) {
        std::fputs(kUsage, stderr);
        return 3;
    }
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (options.version) {
        std::fputs(VersionText("tarvin-instrument").c_str(), stdout);
        return 0;
    }
    if (!options.check.empty())
        return CheckFile(options);
    if (!options.replay.empty())
        return Replay(options);
    std::signal(SIGTERM, OnStopSignal);
    std::signal(SIGINT, OnStopSignal);

    Judgement judgement(options);
    if (!judgement.Open())
        return 3;

    MidiReceiver receiver;
    std::string api, error;
    if (!receiver.Open(options.port, &api, &error)) {
        Say("error: cannot open MIDI input port '" + options.port + "': " + error);
        return 3;
    }
    Say("info: listening on " + api + " port '" + options.port + "' for " +
        std::to_string(options.transfers) + " transfer(s)");

    SysexVerifier verifier;
    verifier.SetMinimumGap(options.min_gap_ms);
    bool gave_up = false;
    Clock::time_point waiting_since = Clock::now(), last_message = waiting_since;

    auto report = [&](const FeedResult& r) {
        judgement.Report(r);
        if (!r.verdicts.empty())
            waiting_since = Clock::now();
    };

    while (judgement.Judged() < options.transfers && !stop_requested) {
        const Clock::time_point now = Clock::now();
        const bool in_transfer = verifier.InTransfer();
        const Clock::time_point deadline = in_transfer ? last_message + Seconds(options.idle_timeout_s)
                                                       : waiting_since + Seconds(options.timeout_s);
        if (now >= deadline) {
            if (!in_transfer) {
                Say("TIMEOUT: no header within " + SecondsText(options.timeout_s) + "; judged " +
                    std::to_string(judgement.Judged()) + " of " + std::to_string(options.transfers) +
                    " transfer(s)");
                gave_up = true;
                break;
            }
            Say("info: silent for " + SecondsText(options.idle_timeout_s) + " in the middle of a transfer");
            report(verifier.Finish());
            continue;
        }
        ReceivedMessage m;
        // Short slices, so a stop signal is seen promptly.
        if (!receiver.Pop(&m, std::min(deadline, now + std::chrono::milliseconds(100))))
            continue;
        last_message = m.arrival;
        report(verifier.Feed(m.bytes, m.arrival));
    }
    if (stop_requested) {
        Say("info: stopped by a signal");
        report(verifier.Finish());
    }
    receiver.Close();

    if (judgement.Failed() > 0)
        return 1;
    if (gave_up || judgement.Judged() < options.transfers)
        return 2;
    return 0;
}
