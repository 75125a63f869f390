// tarvin-send send and list through a private JACK server to the emulated instrument.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "tests/cli/cli_run.h"
#include "tests/cli/json_output.h"
#include "tests/support/files.h"
#include "tests/support/hex_text.h"
#include "tests/support/instrument_process.h"
#include "tests/support/jack_server.h"
#include "tests/support/midi_capture.h"
#include "tests/support/midi_source.h"
#include "midi/jack_watch.h"
#include "transfer/packet.h"
#include "ports/port_label.h"

using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

class CliSend : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(jack_.Start({}, seconds(10), late_clients_)); }

    void TearDown() override
    {
        if (HasFailure())
            std::cerr << "JACK server's log:\n" << jack_.Log();
    }

    std::string Image(size_t length, const std::string& name = "image.hex")
    {
        image_.resize(length);
        for (size_t k = 0; k < length; ++k)
            image_[k] = static_cast<unsigned char>(k * 13 + 1);
        const std::string path = dir_.File(name);
        const std::string text = HexFileText("", image_);
        WriteFileBytes(path, std::vector<unsigned char>(text.begin(), text.end()));
        return path;
    }

    // What the engine sends of image_: bytes 4 and 5 carry the length.
    std::vector<unsigned char> SentImage() const
    {
        std::vector<unsigned char> sent = image_;
        sent[4] = static_cast<unsigned char>(sent.size() >> 8);
        sent[5] = static_cast<unsigned char>(sent.size());
        return sent;
    }

    // Starts tarvin-send; it runs while the test acts on the transfer.
    void StartSend(ChildProcess& send, const std::vector<std::string>& args)
    {
        std::vector<std::string> all = {"send"};
        all.insert(all.end(), args.begin(), args.end());
        all.insert(all.end(), {"--completion-pause", "0"});
        ASSERT_TRUE(send.Start(TARVIN_SEND, all, true));
    }

    // Starts a send of 4096 bytes in 66 messages, one every 150 ms, to the instrument, and
    // waits until it is in its data phase: the test has seconds to act on it.
    void StartSlowSend(ChildProcess& send, InstrumentProcess& instrument)
    {
        const int headers = instrument.Process().CountInOutput(kHeaderLine);
        StartSend(send, {Image(4096), "--port", "Tarvin", "--packet", "64", "--interval", "150"});
        WaitForDataPhase(instrument, headers + 1);
    }

    // Waits until the instrument has had the `header`th header of its life and a data
    // message or two: an earlier transfer's header must not count for this one.
    static void WaitForDataPhase(InstrumentProcess& instrument, int header = 1)
    {
        ASSERT_TRUE(instrument.Process().WaitForOutput(kHeaderLine, seconds(10), header))
            << instrument.Output();
        std::this_thread::sleep_for(milliseconds(400));
    }
    static constexpr const char* kHeaderLine = "info: header:";

    JackServer jack_;
    JackServer::LateClients late_clients_ = JackServer::LateClients::Wait;
    TempDir dir_;
    std::vector<unsigned char> image_;
};

TEST_F(CliSend, InstrumentVerifiesATransferAtEachPacketSize)
{
    const std::string file = Image(600);
    const struct
    {
        const char* packet;
        int data_messages;
        bool cable_warning;
    } sizes[] = {{"64", 10, false}, {"128", 5, false}, {"256", 3, true}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.packet);
        InstrumentProcess instrument;
        const std::string received = dir_.File(std::string("received-") + size.packet);
        ASSERT_TRUE(instrument.Start({"--output", received, "--timeout", "30"}));
        const CliResult r = RunCli({"send", file, "--port", "Tarvin Bootloader", "--packet", size.packet,
                                    "--interval", "150", "--completion-pause", "0"});
        EXPECT_TRUE(Delivered(r.status, jack_.Log())) << r.status << r.out << r.err;
        EXPECT_TRUE(
            Contains(r.out, ReadablePortName(instrument.JackPortName()) + ": delivered, sent 600 bytes"))
            << r.out;
        // The MIDI library may add its own words about ALSA on this machine.
        EXPECT_EQ(Contains(r.err,
                           "tarvin-send: warning: USB only: too fast for a 5-pin MIDI cable. For a MIDI "
                           "cable, choose 250 ms or 128-byte packets.\n"),
                  size.cable_warning)
            << r.err;
        EXPECT_EQ(Contains(r.err, "tarvin-send:"), size.cable_warning) << r.err;
        // Not a terminal: plain lines, from the first message to the last.
        EXPECT_TRUE(PlainLines(r.out)) << r.out;
        // The window's words for the moment, then the bytes and the time so far.
        EXPECT_TRUE(Contains(r.out, "Message 1 of " + std::to_string(size.data_messages + 2) + ", about "))
            << r.out;
        EXPECT_TRUE(Contains(r.out, " left (0 of 600 bytes, less than 1 s elapsed)\n")) << r.out;
        EXPECT_EQ(instrument.WaitExit(seconds(10)), 0) << instrument.Output();
        const std::vector<std::string> verdicts = instrument.Verdicts();
        ASSERT_EQ(verdicts.size(), 1u) << instrument.Output();
        EXPECT_EQ(verdicts[0].rfind("PASS: received 600 bytes in " + std::to_string(size.data_messages) +
                                        " data messages",
                                    0),
                  0u)
            << verdicts[0];
        EXPECT_EQ(ReadFileBytes(received), SentImage());
    }
}

TEST_F(CliSend, SuccessWaitsForTheCompletionPause)
{
    InstrumentProcess instrument;
    ASSERT_TRUE(instrument.Start());
    const auto begin = Clock::now();
    const CliResult r =
        RunCli({"send", Image(100), "--port", "tarvin", "--interval", "150", "--completion-pause", "2"});
    const auto took = Clock::now() - begin;
    EXPECT_TRUE(Delivered(r.status, jack_.Log())) << r.status << r.err;
    // Header, one data message, the exhausted step, the trailer and the close: 4 intervals, then the pause.
    EXPECT_GE(took, milliseconds(4 * 150 + 2000));
    EXPECT_EQ(instrument.WaitExit(seconds(10)), 0) << instrument.Output();
}

TEST_F(CliSend, PortsAreFoundByNameIndexOrPartBeforeAnythingIsSent)
{
    InstrumentProcess a, b;
    ASSERT_TRUE(a.Start({"--port", "Tarvin A"}));
    ASSERT_TRUE(b.Start({"--port", "Tarvin B"}));
    const std::string file = Image(100);

    const CliResult list = RunCli({"list"});
    EXPECT_EQ(list.status, 0);
    EXPECT_TRUE(Contains(list.out, "\t" + a.JackPortName() + "\n")) << list.out;
    EXPECT_TRUE(Contains(list.out, "\t" + b.JackPortName() + "\n")) << list.out;

    const struct
    {
        std::vector<std::string> ports;
        int status;
        std::string error;
    } cases[] = {
        {{"tarvin"}, 3, "\"tarvin\" matches several MIDI output ports: "},
        {{"Korg"}, 3, "no MIDI output port matches \"Korg\"; the ports are: "},
        {{"tarvin a", a.JackPortName()}, 1, "are the same port, \"" + a.JackPortName() + "\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        std::vector<std::string> args = {"send", file};
        for (const std::string& port : c.ports)
            args.insert(args.end(), {"--port", port});
        const CliResult r = RunCli(args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(Contains(r.err, c.error)) << r.err;
        if (c.status == 3) {
            EXPECT_TRUE(Contains(r.err, a.JackPortName())) << r.err;
            EXPECT_TRUE(Contains(r.err, b.JackPortName())) << r.err;
        }
    }
    // Nothing reached either instrument.
    for (InstrumentProcess* instrument : {&a, &b}) {
        instrument->Process().Stop();
        EXPECT_FALSE(Contains(instrument->Output(), "header")) << instrument->Output();
    }
}

// Port names come from other programs. list prints each whole, on a line of its own and with
// nothing in it that a terminal would obey or that would hide or reorder part of it; --port
// takes it as printed; JSON keeps it as it is; and two ports whose names shorten alike are
// named whole in their verdicts.
TEST_F(CliSend, OtherProgramsPortNamesAreShownNotObeyed)
{
    const std::string long_a = "Tarvin Bootloader Interface A:USB MIDI Port Number 2 In";
    const std::string long_b = "Tarvin Bootloader Interface B:USB MIDI Port Number 2 In";
    const struct
    {
        std::string client, port, printed;
        std::string verdict; // how a verdict names it when it is the one port
    } names[] = {
        {"Tarvin\x1b[2J\x1b]0;pwned\x07", "in", "Tarvin\\x1b[2J\\x1b]0;pwned\\x07:in",
         "Tarvin\\x1b[2J\\x1b]0;pwned\\x07:in"},
        {"Forger", "in\n0\tTarvin Bootloader", "Forger:in\\n0\\tTarvin Bootloader",
         "Forger:in\\n0\\tTarvin Bootloader"},
        {"1", "1", "1:1", "1"},
        // Reads "x:Tarvin" as it is, and would turn the rest of a verdict line around.
        {"x", "\xE2\x80\xAEniv ra\xE2\x80\x8BT", "x:\\u202eniv ra\\u200bT", "x:\\u202eniv ra\\u200bT"},
        {"Tarvin Bootloader Interface A", "USB MIDI Port Number 2 In", long_a, ""},
        {"Tarvin Bootloader Interface B", "USB MIDI Port Number 2 In", long_b, ""},
    };
    std::vector<std::unique_ptr<MidiCapture>> ports;
    for (const auto& name : names)
        ports.push_back(std::make_unique<MidiCapture>(name.port, name.client));
    const auto obeyable = [](const std::string& text) {
        const bool control = std::any_of(text.begin(), text.end(), [](unsigned char c) {
            return (c < 0x20 && c != '\n' && c != '\t') || c == 0x7F;
        });
        return control || Contains(text, "\xE2\x80\xAE") || Contains(text, "\xE2\x80\x8B");
    };

    const CliResult list = RunCli({"list"});
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_FALSE(obeyable(list.out)) << list.out;
    std::istringstream lines(list.out);
    std::vector<std::string> listed;
    for (std::string line; std::getline(lines, line);)
        listed.push_back(line.substr(line.find('\t') + 1));
    ASSERT_EQ(listed.size(), std::size(names)) << list.out;
    for (const auto& name : names)
        EXPECT_EQ(std::count(listed.begin(), listed.end(), name.printed), 1) << name.printed << "\n"
                                                                             << list.out;

    // JSON gives each name's own characters.
    const CliResult json = RunCli({"list", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    std::vector<std::string> named;
    for (const Json& port : OfType(JsonLinesOf(json.out), "port"))
        named.push_back(port["name"]);
    for (const auto& name : names)
        EXPECT_EQ(std::count(named.begin(), named.end(), name.client + ":" + name.port), 1) << json.out;

    const std::string file = Image(100);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(names[i].printed);
        const CliResult r = RunCli(
            {"send", file, "--port", names[i].printed, "--interval", "150", "--completion-pause", "0"});
        EXPECT_TRUE(Delivered(r.status, jack_.Log())) << r.status << r.out << r.err;
        // A loaded machine's server may fall behind, which the verdict then adds (Delivered
        // holds it to an xrun in the server's log).
        const std::string delivered = "\n" + names[i].verdict + ": delivered, sent 100 bytes";
        EXPECT_TRUE(Contains(r.out, delivered + "\n") ||
                    (r.status == 5 && Contains(r.out, delivered + "; the MIDI service fell behind")))
            << r.out;
        EXPECT_FALSE(obeyable(r.out + r.err)) << r.out << r.err;
        EXPECT_TRUE(ports[i]->WaitFor(3, seconds(5)));
        for (size_t k = 0; k < ports.size(); ++k)
            EXPECT_EQ(ports[k]->Take().size(), k == i ? 3u : 0u) << names[k].printed;
    }

    const CliResult both = RunCli(
        {"send", file, "--port", long_a, "--port", long_b, "--interval", "150", "--completion-pause", "0"});
    EXPECT_TRUE(Delivered(both.status, jack_.Log())) << both.status << both.out << both.err;
    for (const std::string& name : {long_a, long_b}) {
        EXPECT_TRUE(Contains(both.out, "\n" + name + ": delivered, sent 100 bytes\n")) << both.out;
        // And so does each progress line.
        EXPECT_TRUE(Contains(both.out, "\n" + name + ": Message 1 of 3, ")) << both.out;
    }
}

// `list` reads the ports without the MIDI library's client, `send` through it: a number that
// list shows still picks that port.
TEST_F(CliSend, AnIndexThatListShowsSendsToThePortListedThere)
{
    InstrumentProcess a, b;
    for (InstrumentProcess* instrument : {&a, &b})
        ASSERT_TRUE(instrument->Start(
            {"--port", instrument == &a ? "Tarvin A" : "Tarvin B", "--transfers", "2", "--timeout", "30"}));
    const CliResult list = RunCli({"list", "--json"});
    ASSERT_EQ(list.status, 0) << list.err;
    const std::vector<Json> ports = OfType(JsonLinesOf(list.out), "port");
    ASSERT_EQ(ports.size(), 2u) << list.out;

    const std::string file = Image(100);
    for (const Json& port : ports) {
        SCOPED_TRACE(port.dump());
        InstrumentProcess& chosen = port["name"] == a.JackPortName() ? a : b;
        InstrumentProcess& other = &chosen == &a ? b : a;
        ASSERT_EQ(port["name"], chosen.JackPortName());
        const size_t passed = chosen.Verdicts().size();
        const int others_headers = other.Process().CountInOutput(kHeaderLine);
        const CliResult r = RunCli({"send", file, "--port", std::to_string(port["index"].get<int>()),
                                    "--interval", "150", "--completion-pause", "0"});
        EXPECT_TRUE(Delivered(r.status, jack_.Log())) << r.status << r.out << r.err;
        EXPECT_TRUE(chosen.Process().WaitForOutput("PASS: ", seconds(10), int(passed) + 1))
            << chosen.Output();
        EXPECT_EQ(other.Process().CountInOutput(kHeaderLine), others_headers) << other.Output();
    }
}

// A JACK port whose client and port are named alike is listed whole, as --port takes it, and
// reported once by name in the verdict.
TEST_F(CliSend, ListShowsTheFullNameAndTheVerdictTheReadableOne)
{
    InstrumentProcess instrument;
    ASSERT_TRUE(instrument.Start({"--timeout", "30"}));
    ASSERT_EQ(instrument.JackPortName(), "Tarvin Bootloader (emulated):Tarvin Bootloader (emulated)");

    const CliResult list = RunCli({"list"});
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out, "0\tTarvin Bootloader (emulated):Tarvin Bootloader (emulated)\n");

    const CliResult r = RunCli({"send", Image(100), "--port", instrument.JackPortName(), "--interval", "150",
                                "--completion-pause", "0"});
    EXPECT_TRUE(Delivered(r.status, jack_.Log())) << r.status << r.out << r.err;
    EXPECT_TRUE(Contains(r.out, "\nTarvin Bootloader (emulated): delivered, sent 100 bytes") ||
                r.out.rfind("Tarvin Bootloader (emulated): delivered, sent 100 bytes", 0) == 0)
        << r.out;
    EXPECT_EQ(instrument.WaitExit(seconds(10)), 0) << instrument.Output();
}

TEST_F(CliSend, CtrlCInTheDataPhaseSendsNoTrailer)
{
    InstrumentProcess instrument;
    ASSERT_TRUE(instrument.Start({"--idle-timeout", "1"}));
    ChildProcess send;
    StartSlowSend(send, instrument);
    // A second Ctrl+C right after the first still ends in a closed port and no trailer.
    send.Signal(SIGINT);
    send.Signal(SIGINT);
    EXPECT_EQ(send.WaitExit(seconds(3)), 130) << send.Output() << send.ErrorOutput();
    EXPECT_TRUE(Contains(send.ErrorOutput(), "cancelled\n")) << send.ErrorOutput();
    EXPECT_TRUE(Contains(send.ErrorOutput(), ": cancelled after message ")) << send.ErrorOutput();
    EXPECT_EQ(instrument.WaitExit(seconds(10)), 1);
    const std::vector<std::string> verdicts = instrument.Verdicts();
    ASSERT_EQ(verdicts.size(), 1u) << instrument.Output();
    EXPECT_EQ(verdicts[0].rfind("FAIL: no trailer after ", 0), 0u) << verdicts[0];
}

// Once the trailer has left, the instrument has the whole image: a stop only cuts short the
// pause for it to finish, and the transfer is reported as the delivered one it is.
TEST_F(CliSend, CtrlCDuringThePauseReportsTheDeliveredTransfer)
{
    InstrumentProcess instrument;
    ASSERT_TRUE(instrument.Start());
    ChildProcess send;
    ASSERT_TRUE(send.Start(
        TARVIN_SEND, {"send", Image(100), "--port", "Tarvin", "--interval", "150", "--completion-pause", "5"},
        true));
    // Not a terminal: the trailer's line is written at once, and tells no time left.
    ASSERT_TRUE(send.WaitForOutput("All 3 messages sent, finishing (100 of 100 bytes, ", seconds(10)))
        << send.Output();
    send.Signal(SIGINT);
    const int status = send.WaitExit(seconds(3)).value_or(-1);
    EXPECT_TRUE(Delivered(status, jack_.Log())) << status << send.Output() << send.ErrorOutput();
    // A loaded machine's server may fall behind, which the verdict then adds.
    const std::string delivered =
        ReadablePortName(instrument.JackPortName()) +
        ": delivered, sent 100 bytes (the pause for the instrument to finish was cut short)";
    EXPECT_TRUE(Contains(send.Output(), delivered + "\n") ||
                (status == 5 && Contains(send.Output(), delivered + "; the MIDI service fell behind")))
        << send.Output();
    std::istringstream lines(send.Output());
    for (std::string line; std::getline(lines, line);)
        if (Contains(line, "All 3 messages sent"))
            EXPECT_FALSE(Contains(line, " left")) << line;
    EXPECT_FALSE(Contains(send.ErrorOutput(), "cancelled")) << send.ErrorOutput();
    EXPECT_EQ(instrument.WaitExit(seconds(10)), 0) << instrument.Output();
}

// Under nohup the terminal's hang-up is meant to pass the transfer by, as over an ssh
// connection that drops during a long send.
TEST_F(CliSend, SighupUnderNohupLeavesTheTransferGoing)
{
    InstrumentProcess instrument;
    ASSERT_TRUE(instrument.Start());
    ChildProcess send;
    ASSERT_TRUE(send.Start("nohup",
                           {TARVIN_SEND, "send", Image(768), "--port", "Tarvin", "--packet", "64",
                            "--interval", "150", "--completion-pause", "0"},
                           true));
    WaitForDataPhase(instrument);
    send.Signal(SIGHUP);
    // The server's log read once the run is over, which it may have fallen behind during.
    const int status = send.WaitExit(seconds(10)).value_or(-1);
    EXPECT_TRUE(Delivered(status, jack_.Log())) << status << send.Output() << send.ErrorOutput();
    EXPECT_FALSE(Contains(send.ErrorOutput(), "cancelled")) << send.ErrorOutput();
    EXPECT_EQ(instrument.WaitExit(seconds(10)), 0) << instrument.Output();
}

TEST_F(CliSend, SigtermCancelsLikeCtrlC)
{
    InstrumentProcess instrument;
    ASSERT_TRUE(instrument.Start({"--idle-timeout", "1"}));
    ChildProcess send;
    StartSlowSend(send, instrument);
    send.Signal(SIGTERM);
    EXPECT_EQ(send.WaitExit(seconds(3)), 130);
    EXPECT_TRUE(Contains(send.ErrorOutput(), "cancelled\n")) << send.ErrorOutput();
    EXPECT_EQ(instrument.WaitExit(seconds(10)), 1) << instrument.Output();
}

// Another program connected to the instrument for a moment (~100 ms), and gone again before
// the next message or before the pause ends, as a patchbay or a sequencer starting up would.
static void ConnectForAMoment(const std::string& destination)
{
    MidiSource other("Brief Sender", destination);
    std::this_thread::sleep_for(milliseconds(100));
}

TEST_F(CliSend, AnotherSourceForAMomentFailsTheTransfer)
{
    const struct
    {
        const char* when;
        std::vector<std::string> args;
        const char* wait_for; // in the instrument's output, then a short wait
    } cases[] = {
        // Between the header and the first data message, half a second later.
        {"between two messages",
         {"--packet", "64", "--interval", "500", "--completion-pause", "0"},
         "info: header:"},
        // Once the instrument has the trailer: within the 2-second pause that follows the close.
        {"during the completion pause", {"--interval", "150", "--completion-pause", "2"}, "PASS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        InstrumentProcess instrument;
        ASSERT_TRUE(instrument.Start({"--transfers", "2", "--timeout", "10", "--idle-timeout", "1"}));
        std::vector<std::string> args = {"send", Image(256), "--port", "Tarvin"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ChildProcess send;
        ASSERT_TRUE(send.Start(TARVIN_SEND, args, true));
        ASSERT_TRUE(instrument.Process().WaitForOutput(c.wait_for, seconds(10))) << instrument.Output();
        std::this_thread::sleep_for(milliseconds(200));
        ASSERT_NO_THROW(ConnectForAMoment(instrument.JackPortName()));
        EXPECT_EQ(send.WaitExit(seconds(10)), 4) << send.Output() << send.ErrorOutput();
        EXPECT_TRUE(Contains(send.ErrorOutput(),
                             ReadablePortName(instrument.JackPortName()) + ": failed after message "))
            << send.ErrorOutput();
        EXPECT_TRUE(Contains(send.ErrorOutput(), "Another program (\"Brief Sender:out\") is sending to \"" +
                                                     instrument.JackPortName() + "\""))
            << send.ErrorOutput();
        EXPECT_FALSE(Contains(send.Output(), "delivered")) << send.Output();
        instrument.Process().Stop();
    }
}

// The server stops for less than the stall bound: nothing fails, and as a slower server
// in JACK's usual mode would have dropped a message, the verdict says so.
TEST_F(CliSend, ServerFallingBehindNearAMessageIsReported)
{
    InstrumentProcess instrument;
    ASSERT_TRUE(instrument.Start());
    ChildProcess send;
    StartSend(send, {Image(1024), "--port", "Tarvin", "--packet", "64", "--interval", "150"});
    WaitForDataPhase(instrument);
    jack_.Pause();
    std::this_thread::sleep_for(milliseconds(300));
    ASSERT_TRUE(jack_.Resume());
    EXPECT_EQ(send.WaitExit(seconds(15)), 5) << send.Output() << send.ErrorOutput();
    EXPECT_TRUE(Contains(send.Output(), ReadablePortName(instrument.JackPortName()) +
                                            ": delivered, sent 1024 bytes; the MIDI service fell behind "))
        << send.Output();
    EXPECT_TRUE(Contains(send.Output(),
                         " during the update: a message may have been lost. The instrument will "
                         "refuse a damaged image; if it shows an error, send the firmware again.\n"))
        << send.Output();
    // A synchronous server loses nothing: the instrument has it all.
    EXPECT_EQ(instrument.WaitExit(seconds(10)), 0) << instrument.Output();
    EXPECT_TRUE(Contains(jack_.Log(), "XRun")) << jack_.Log();
}

// A synchronous server waits seconds for a client that died, and a sender rightly takes
// that for a server that stopped responding; JACK's usual mode drops the client's port at once.
class CliSendOnAnAsynchronousServer : public CliSend
{
protected:
    CliSendOnAnAsynchronousServer() { late_clients_ = JackServer::LateClients::Drop; }
};

TEST_F(CliSendOnAnAsynchronousServer, InstrumentGoneMidTransferFailsWithAMessage)
{
    InstrumentProcess instrument;
    ASSERT_TRUE(instrument.Start());
    ChildProcess send;
    StartSlowSend(send, instrument);
    instrument.Process().Kill();
    EXPECT_EQ(send.WaitExit(seconds(15)), 4) << send.Output() << send.ErrorOutput();
    EXPECT_TRUE(
        Contains(send.ErrorOutput(), ReadablePortName(instrument.JackPortName()) + ": failed after message "))
        << send.ErrorOutput();
    EXPECT_TRUE(
        // "has disappeared." or "is no longer connected.", as the server takes the port down.
        Contains(send.ErrorOutput(), " of 66: The MIDI port \"" + instrument.JackPortName() + "\" "))
        << send.ErrorOutput();
}

// The server stops the moment the instrument has the trailer, before the port's close, which
// would wait on it for as long as it stays stopped: the close is given up within the stall
// bound, whatever signal comes meanwhile, and the verdict says what is known: all was handed
// over, whether the trailer left is not.
TEST_F(CliSendOnAnAsynchronousServer, ServerStoppedAfterTheTrailerEndsWithinTheBoundUnconfirmed)
{
    const struct
    {
        const char* what;
        int signal; // sent once the server is stopped; 0: none
    } cases[] = {{"by itself", 0}, {"at SIGTERM", SIGTERM}, {"at Ctrl+C", SIGINT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Outlive the port, whose hook reads them.
        std::mutex stop_mutex;
        std::condition_variable stop_seen;
        std::optional<Clock::time_point> stopped;
        MidiCapture instrument("Tarvin Bootloader");
        instrument.OnMessage([&](const std::vector<unsigned char>& message) {
            if (message.size() < 4 || message[3] != static_cast<unsigned char>(Command::CMD_TRAILER))
                return;
            jack_.Pause();
            std::lock_guard<std::mutex> lock(stop_mutex);
            stopped = Clock::now();
            stop_seen.notify_all();
        });
        ChildProcess send;
        StartSend(send, {Image(300), "--port", "Tarvin", "--json"});
        {
            std::unique_lock<std::mutex> lock(stop_mutex);
            ASSERT_TRUE(stop_seen.wait_for(lock, seconds(20), [&] { return stopped.has_value(); }))
                << send.Output() << send.ErrorOutput();
        }
        if (c.signal)
            send.Signal(c.signal);
        const std::optional<int> status = send.WaitExit(seconds(10));
        const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - *stopped);
        ASSERT_TRUE(jack_.Resume());
        std::cout << c.what << ": ended " << took.count() << " ms after the server stopped" << std::endl;
        EXPECT_EQ(status, 9) << send.Output() << send.ErrorOutput();
        EXPECT_LT(took, milliseconds(JackWatch::stall_bound_ms + 1000)) << took.count() << " ms";
        const std::string line =
            ReadablePortName("Tarvin Bootloader:Tarvin Bootloader") +
            ": not confirmed after message 4 of 4: The JACK server is not responding. All "
            "the messages were handed over, the last one too, but whether it reached the "
            "instrument is not known. If the instrument does not show that the update is "
            "complete, send the firmware again once the MIDI service responds.\n";
        EXPECT_TRUE(Contains(send.ErrorOutput(), line)) << send.ErrorOutput();
        EXPECT_FALSE(Contains(send.ErrorOutput(), "delivered")) << send.ErrorOutput();
        EXPECT_FALSE(Contains(send.ErrorOutput(), "cancelled")) << send.ErrorOutput();
        const std::vector<Json> lines = JsonLinesOf(send.Output());
        ASSERT_FALSE(lines.empty()) << send.Output();
        const Json& verdict = lines.back();
        EXPECT_EQ(verdict["type"], "verdict");
        EXPECT_EQ(verdict["outcome"], "unconfirmed");
        EXPECT_EQ(verdict["status"], 9);
        EXPECT_EQ(verdict["message"], 4);
        EXPECT_TRUE(
            Contains(verdict["reason"].get<std::string>(), "whether it reached the instrument is not known"))
            << verdict;
    }
}

TEST_F(CliSend, JackServerGoneMidTransferFailsWithoutHanging)
{
    InstrumentProcess instrument;
    ASSERT_TRUE(instrument.Start());
    ChildProcess send;
    StartSlowSend(send, instrument);
    jack_.Kill();
    EXPECT_EQ(send.WaitExit(seconds(5)), 4) << send.Output() << send.ErrorOutput();
    EXPECT_TRUE(Contains(send.ErrorOutput(), "The JACK server has stopped.")) << send.ErrorOutput();
}

TEST_F(CliSend, TwoInstrumentsAtOnceAndOneFailsAlone)
{
    InstrumentProcess a, b;
    const std::string received = dir_.File("received-a");
    ASSERT_TRUE(a.Start({"--port", "Tarvin A", "--output", received}));
    ASSERT_TRUE(b.Start({"--port", "Tarvin B"}));
    ChildProcess send;
    StartSend(send, {Image(2048), "--port", "Tarvin A", "--port", "Tarvin B", "--packet", "64", "--interval",
                     "150"});
    WaitForDataPhase(b);
    // Stopped, not SIGKILLed: a synchronous test server would hold every client's period,
    // A's too, while it waits out a client that died without a word.
    b.Process().Stop();

    EXPECT_EQ(send.WaitExit(seconds(30)), 4) << send.Output() << send.ErrorOutput();
    EXPECT_EQ(a.WaitExit(seconds(10)), 0) << a.Output();
    EXPECT_EQ(ReadFileBytes(received), SentImage());
    EXPECT_TRUE(Contains(send.Output(), ReadablePortName(a.JackPortName()) + ": delivered, sent 2048 bytes"))
        << send.Output();
    EXPECT_TRUE(Contains(send.ErrorOutput(), ReadablePortName(b.JackPortName()) + ": failed after message "))
        << send.ErrorOutput();
    EXPECT_TRUE(PlainLines(send.Output())) << send.Output();
}

// Runs tarvin-send with a terminal of type `term` as its standard output; returns all it
// wrote there.
static std::string RunOnTerminal(const char* term, const std::vector<std::string>& args, int* status)
{
    std::vector<std::string> words = {TARVIN_SEND};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    int terminal = -1;
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
        const int null_fd = open("/dev/null", O_WRONLY);
        dup2(null_fd, 2);
        setenv("TERM", term, 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    std::string text;
    char buffer[4096];
    // Reading ends with EIO once the program has closed its side.
    for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR);)
        if (n > 0)
            text.append(buffer, size_t(n));
    close(terminal);
    int wait_status = 0;
    waitpid(pid, &wait_status, 0);
    *status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    return text;
}

TEST_F(CliSend, OnATerminalProgressIsOneLineRewrittenInPlace)
{
    InstrumentProcess instrument;
    ASSERT_TRUE(instrument.Start());
    int status = -1;
    const std::string text = RunOnTerminal("xterm",
                                           {"send", Image(300), "--port", "tarvin", "--packet", "64",
                                            "--interval", "150", "--completion-pause", "0"},
                                           &status);
    EXPECT_TRUE(Delivered(status, jack_.Log())) << status << text;
    // The first line, the progress line left as last drawn, the verdict.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;
    EXPECT_TRUE(Contains(text, "\rMessage 1 of 7, about ")) << text;
    EXPECT_TRUE(Contains(text, " left (0 of 300 bytes, less than 1 s elapsed)\033[K")) << text;
    EXPECT_TRUE(Contains(text, "\rMessage 6 of 7, ")) << text;
    // Left as last drawn: the window's last words for a delivered transfer.
    EXPECT_TRUE(Contains(text, "\rTook ")) << text;
    EXPECT_TRUE(Contains(text, " s (300 of 300 bytes)\033[K\r\n")) << text; // the terminal's line end
    EXPECT_TRUE(Contains(text, "\033[K")) << text;
    EXPECT_TRUE(Contains(text, ": delivered, sent 300 bytes")) << text;
    EXPECT_EQ(instrument.WaitExit(seconds(10)), 0) << instrument.Output();
}

// A terminal that says it moves no cursor (Emacs' shell) gets what a log gets: plain lines.
TEST_F(CliSend, OnADumbTerminalProgressIsPlainLines)
{
    InstrumentProcess instrument;
    ASSERT_TRUE(instrument.Start());
    int status = -1;
    std::string text = RunOnTerminal("dumb",
                                     {"send", Image(300), "--port", "tarvin", "--packet", "64", "--interval",
                                      "150", "--completion-pause", "0"},
                                     &status);
    EXPECT_TRUE(Delivered(status, jack_.Log())) << status << text;
    // The terminal ends each line with "\r\n" of its own; no other carriage return, no escape.
    for (size_t at; (at = text.find("\r\n")) != std::string::npos;)
        text.erase(at, 1);
    EXPECT_TRUE(PlainLines(text)) << text;
    EXPECT_TRUE(Contains(text, "\nMessage 1 of 7, about ")) << text;
    EXPECT_TRUE(Contains(text, "\nMessage 6 of 7, ")) << text;
    EXPECT_TRUE(Contains(text, "\nAll 7 messages sent, finishing (300 of 300 bytes, ")) << text;
    // A loaded machine's server may fall behind, which the verdict then adds (Delivered holds
    // it to an xrun in the server's log).
    EXPECT_TRUE(Contains(text, ": delivered, sent 300 bytes\n") ||
                (status == 5 && Contains(text, ": delivered, sent 300 bytes; the MIDI service fell behind")))
        << text;
    EXPECT_EQ(instrument.WaitExit(seconds(10)), 0) << instrument.Output();
}

// A process that ends with its JACK client open leaves the server to find the client dead:
// a synchronous server then waits for it, seconds at a time, stalling every program on it
// (the next run among them, which takes the stall for a server that stopped responding).
class CliSendOnALoggingServer : public CliSend
{
protected:
    CliSendOnALoggingServer() { jack_.log_clients = true; }
};

TEST_F(CliSendOnALoggingServer, EveryRunClosesItsJackClients)
{
    const std::string file = Image(600);
    InstrumentProcess instrument;
    ASSERT_TRUE(instrument.Start({"--transfers", "2", "--timeout", "60", "--idle-timeout", "1"}));
    EXPECT_EQ(RunCli({"list"}).status, 0);
    EXPECT_EQ(RunCli({"send", file, "--port", "No such port"}).status, 3);
    // The server's log read after the run: it may have fallen behind during it.
    const CliResult sent =
        RunCli({"send", file, "--port", "Tarvin", "--interval", "150", "--completion-pause", "0"});
    EXPECT_TRUE(Delivered(sent.status, jack_.Log())) << sent.status << sent.out << sent.err;
    ChildProcess send;
    StartSlowSend(send, instrument);
    send.Signal(SIGINT);
    EXPECT_EQ(send.WaitExit(seconds(3)), 130);
    EXPECT_EQ(jack_.DeadClients(), 0) << jack_.Log();
    EXPECT_EQ(instrument.WaitExit(seconds(10)), 1) << instrument.Output();
    EXPECT_EQ(jack_.DeadClients(), 0) << jack_.Log();
}

// --json: what a script reads on standard output, every line an object; the human text
// goes to standard error.

// The progress objects of `port`: one per message that left, in order, counting down.
static void ExpectProgressOfEachMessage(const std::vector<Json>& objects, const std::string& port,
                                        int messages, int up_to)
{
    std::vector<Json> progress;
    for (const Json& object : OfType(objects, "progress"))
        if (object["port"] == port)
            progress.push_back(object);
    ASSERT_EQ(progress.size(), size_t(up_to));
    for (size_t i = 0; i < progress.size(); ++i) {
        SCOPED_TRACE(progress[i].dump());
        EXPECT_EQ(progress[i]["message"], int(i) + 1);
        EXPECT_EQ(progress[i]["messages"], messages);
        EXPECT_EQ(progress[i]["command"], i == 0 ? "header" : int(i) + 1 == messages ? "trailer" : "data");
        if (i == 0)
            continue;
        EXPECT_GE(progress[i]["bytes"], progress[i - 1]["bytes"]);
        EXPECT_GE(progress[i]["elapsed_ms"], progress[i - 1]["elapsed_ms"]);
        EXPECT_LT(progress[i]["left_ms"], progress[i - 1]["left_ms"]);
    }
}

TEST_F(CliSend, JsonListsThePortsAndFollowsADeliveredSend)
{
    InstrumentProcess instrument;
    ASSERT_TRUE(instrument.Start());
    const std::string port = instrument.JackPortName();

    const CliResult list = RunCli({"list", "--json"});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(
        JsonLinesOf(list.out),
        (std::vector<Json>{
            {{"type", "list"}, {"schema", 1}, {"version", TARVIN_VERSION}, {"backend", "jack"}, {"count", 1}},
            {{"type", "port"}, {"index", 0}, {"name", port}, {"backend", "jack"}}}));
    // The human list on standard error.
    EXPECT_EQ(list.err, "0\t" + port + "\n");
    for (const Json& object : JsonLinesOf(list.out))
        ExpectDocumented(object);

    const std::string file = Image(300);
    const CliResult wrong = RunCli({"send", file, "--port", "Korg", "--json"});
    EXPECT_EQ(wrong.status, 3);
    const std::vector<Json> refusal = JsonLinesOf(wrong.out);
    ASSERT_EQ(refusal.size(), 1u) << wrong.out;
    EXPECT_EQ(refusal[0]["type"], "error");
    EXPECT_EQ(refusal[0]["status"], 3);
    EXPECT_TRUE(Contains(refusal[0].value("message", ""), "the ports are: 0 \"" + port + "\"")) << refusal[0];

    // 300 bytes in 64-byte packets: header, 5 data messages, trailer.
    const CliResult r = RunCli({"send", file, "--port", "tarvin", "--packet", "64", "--interval", "150",
                                "--completion-pause", "0", "--json"});
    EXPECT_TRUE(Delivered(r.status, jack_.Log())) << r.status << r.out << r.err;
    const std::vector<Json> objects = JsonLinesOf(r.out);
    ASSERT_EQ(objects.size(), 9u) << r.out;
    EXPECT_EQ(objects[0], (Json{{"type", "start"},
                                {"schema", 1},
                                {"version", TARVIN_VERSION},
                                {"file", file},
                                {"length", 300},
                                {"messages", 7},
                                {"packet_size", 64},
                                {"interval_ms", 150},
                                {"sending_ms", 8 * 150},
                                {"completion_pause_ms", 0},
                                {"ports", {port}},
                                {"warnings", Json::array()}}));
    ExpectProgressOfEachMessage(objects, port, 7, 7);
    for (const Json& object : objects)
        ExpectDocumented(object);
    const Json& verdict = objects.back();
    EXPECT_EQ(verdict["type"], "verdict");
    EXPECT_EQ(verdict["port"], port);
    EXPECT_EQ(verdict["status"], r.status);
    EXPECT_EQ(verdict["outcome"], r.status == 0 ? "delivered" : "fell_behind");
    EXPECT_EQ(verdict["reason"].is_null(), r.status == 0) << verdict;
    EXPECT_EQ(verdict["bytes"], 300);
    EXPECT_EQ(verdict["message"], 7);
    EXPECT_EQ(verdict["pause_cut_short"], false);
    // The human lines, unchanged, on standard error.
    EXPECT_TRUE(Contains(r.err, "Sending " + file + " (300 bytes) in 7 messages")) << r.err;
    EXPECT_TRUE(Contains(r.err, ReadablePortName(port) + ": delivered, sent 300 bytes")) << r.err;
    EXPECT_EQ(instrument.WaitExit(seconds(10)), 0) << instrument.Output();
}

TEST_F(CliSend, JsonVerdictsOfAFailedAndADeliveredPort)
{
    InstrumentProcess a, b;
    ASSERT_TRUE(a.Start({"--port", "Tarvin A"}));
    ASSERT_TRUE(b.Start({"--port", "Tarvin B"}));
    ChildProcess send;
    StartSend(send, {Image(2048), "--port", "Tarvin A", "--port", "Tarvin B", "--packet", "64", "--interval",
                     "150", "--json"});
    WaitForDataPhase(b);
    b.Process().Stop();
    EXPECT_EQ(send.WaitExit(seconds(30)), 4) << send.Output() << send.ErrorOutput();

    const std::vector<Json> objects = JsonLinesOf(send.Output());
    ASSERT_FALSE(objects.empty());
    EXPECT_EQ(objects[0]["ports"], Json::array({a.JackPortName(), b.JackPortName()}));
    ExpectProgressOfEachMessage(objects, a.JackPortName(), 34, 34);
    const std::vector<Json> verdicts = OfType(objects, "verdict");
    ASSERT_EQ(verdicts.size(), 2u) << send.Output();
    EXPECT_EQ(verdicts[0]["port"], a.JackPortName());
    EXPECT_TRUE(verdicts[0]["outcome"] == "delivered" || verdicts[0]["outcome"] == "fell_behind")
        << verdicts[0];
    EXPECT_EQ(verdicts[0]["bytes"], 2048);
    EXPECT_EQ(verdicts[1]["port"], b.JackPortName());
    EXPECT_EQ(verdicts[1]["outcome"], "failed");
    EXPECT_EQ(verdicts[1]["status"], 4);
    EXPECT_TRUE(verdicts[1]["reason"].is_string() && !verdicts[1]["reason"].get<std::string>().empty())
        << verdicts[1];
    EXPECT_LT(verdicts[1]["message"], 34);
    ExpectDocumented(verdicts[1]);
    // The same reason in the human verdict line.
    EXPECT_TRUE(Contains(send.ErrorOutput(), ReadablePortName(b.JackPortName()) + ": failed after message " +
                                                 std::to_string(verdicts[1]["message"].get<int>()) +
                                                 " of 34: " + verdicts[1]["reason"].get<std::string>()))
        << send.ErrorOutput();
    EXPECT_EQ(a.WaitExit(seconds(10)), 0) << a.Output();
}

TEST_F(CliSend, JsonVerdictOfACancelledSend)
{
    InstrumentProcess instrument;
    ASSERT_TRUE(instrument.Start({"--idle-timeout", "1"}));
    ChildProcess send;
    StartSend(send, {Image(4096), "--port", "Tarvin", "--packet", "64", "--interval", "150", "--json"});
    WaitForDataPhase(instrument);
    send.Signal(SIGINT);
    EXPECT_EQ(send.WaitExit(seconds(3)), 130) << send.Output() << send.ErrorOutput();

    const std::vector<Json> objects = JsonLinesOf(send.Output());
    const std::vector<Json> verdicts = OfType(objects, "verdict");
    ASSERT_EQ(verdicts.size(), 1u) << send.Output();
    const Json& verdict = verdicts[0];
    EXPECT_EQ(verdict, objects.back());
    EXPECT_EQ(verdict["outcome"], "cancelled");
    EXPECT_EQ(verdict["status"], 130);
    EXPECT_EQ(verdict["reason"], "cancelled before the trailer: no trailer sent");
    EXPECT_EQ(verdict["messages"], 66);
    const int sent = verdict["message"].get<int>();
    EXPECT_GE(sent, 2);
    EXPECT_LT(sent, 66);
    // A progress object for each message that left, and none for a trailer.
    ExpectProgressOfEachMessage(objects, instrument.JackPortName(), 66, sent);
    EXPECT_TRUE(Contains(send.ErrorOutput(), "cancelled\n")) << send.ErrorOutput();
    EXPECT_EQ(instrument.WaitExit(seconds(10)), 1) << instrument.Output();
}

// A download cut short goes out only when the user says to send it anyway.
TEST_F(CliSend, DoubtfulFileIsRefusedUnlessSentAnyway)
{
    InstrumentProcess instrument;
    ASSERT_TRUE(instrument.Start());
    std::string text = HexFileText("", std::vector<unsigned char>(100, 0x5A));
    text.erase(text.rfind(":00000001FF"));
    const std::string file = dir_.File("cut.hex");
    ASSERT_TRUE(WriteFileBytes(file, std::vector<unsigned char>(text.begin(), text.end())));
    const std::string doubt =
        "the file has no end-of-file record, so it may have been cut short: 7 lines were read";

    const CliResult refused =
        RunCli({"send", file, "--port", "Tarvin", "--interval", "150", "--completion-pause", "0"});
    EXPECT_EQ(refused.status, 7) << refused.err;
    EXPECT_EQ(refused.out, "");
    EXPECT_TRUE(Contains(refused.err,
                         "tarvin-send: " + file + ": This file may be incomplete or malformed:\n  " + doubt +
                             "\nNothing was sent. To send it all the same, give --send-anyway.\n"))
        << refused.err;

    const CliResult sent = RunCli(
        {"send", file, "--port", "Tarvin", "--interval", "150", "--completion-pause", "0", "--send-anyway"});
    EXPECT_TRUE(Delivered(sent.status, jack_.Log())) << sent.status << sent.err;
    EXPECT_TRUE(Contains(sent.err, "tarvin-send: doubt: " + doubt + "\n")) << sent.err;
    // The one transfer the instrument saw is the one sent anyway.
    EXPECT_EQ(instrument.WaitExit(seconds(10)), 0) << instrument.Output();
    EXPECT_EQ(instrument.Verdicts().size(), 1u) << instrument.Output();
}

// Without --port, the port the window takes: the instrument's, else the first other device's,
// never a loopback's or a software synthesizer's; where none is either, a refusal of its own
// that names what is there and what to do.
TEST_F(CliSend, WithoutPortTheWindowsChoiceIsTakenAndSaid)
{
    const std::string file = Image(100);
    enum Receiver
    {
        nobody,
        instrument,
        device,
    };
    const struct
    {
        bool loopbacks, device, instrument;
        Receiver receiver;
        int status;
        std::string said; // on standard output when delivered, else standard error
    } cases[] = {
        {true, true, true, instrument, 0,
         "No --port given: sending to \"" + std::string(kInstrumentPortName) + ":" + kInstrumentPortName +
             "\", the port with the instrument's name.\n"},
        {true, true, false, device, 0,
         "No --port given: sending to \"UM-ONE:UM-ONE MIDI 1\", the first port that is no loopback or "
         "software synthesizer (none has the instrument's name).\n"},
        {true, false, false, nobody, 11,
         "tarvin-send: the MIDI output ports are all loopbacks or software synthesizers: "},
        {false, false, false, nobody, 11,
         "tarvin-send: no MIDI output port found; give --port P (tarvin-send list shows the ports), or "
         "--wait SECONDS for the instrument's port to appear\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        // In the order they are listed: the two the window passes over first.
        std::vector<std::unique_ptr<MidiCapture>> others;
        if (c.loopbacks) {
            others.push_back(std::make_unique<MidiCapture>("Midi Through Port-0", "Midi Through"));
            others.push_back(std::make_unique<MidiCapture>("midi_00", "qsynth"));
        }
        if (c.device)
            others.push_back(std::make_unique<MidiCapture>("UM-ONE MIDI 1", "UM-ONE"));
        InstrumentProcess tarvin;
        if (c.instrument)
            ASSERT_TRUE(tarvin.Start());

        const CliResult r =
            RunCli({"send", file, "--packet", "128", "--interval", "150", "--completion-pause", "0"});
        if (c.receiver == nobody) {
            EXPECT_EQ(r.status, c.status) << r.out << r.err;
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err.rfind(c.said, 0), 0u) << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            if (c.loopbacks)
                EXPECT_TRUE(Contains(r.err, "0 \"Midi Through:Midi Through Port-0\", 1 \"qsynth:midi_00\"; "
                                            "give --port P (tarvin-send list shows the ports), or --wait "
                                            "SECONDS for the instrument's port to appear\n"))
                    << r.err;
        } else {
            EXPECT_TRUE(Delivered(r.status, jack_.Log())) << r.status << r.out << r.err;
            // Said before the transfer's own first line.
            EXPECT_EQ(r.out.rfind(c.said + "Sending ", 0), 0u) << r.out;
            EXPECT_TRUE(Contains(r.out, ": delivered, sent 100 bytes")) << r.out;
        }
        if (c.receiver == instrument) {
            EXPECT_EQ(tarvin.WaitExit(seconds(10)), 0) << tarvin.Output();
            const std::vector<std::string> verdicts = tarvin.Verdicts();
            ASSERT_EQ(verdicts.size(), 1u) << tarvin.Output();
            EXPECT_EQ(verdicts[0].rfind("PASS: received 100 bytes", 0), 0u) << verdicts[0];
        }
        if (c.receiver == device)
            EXPECT_TRUE(others.back()->WaitFor(3, seconds(5)));
        for (size_t k = 0; k < others.size(); ++k)
            EXPECT_EQ(others[k]->Take().size(), c.receiver == device && k + 1 == others.size() ? 3u : 0u)
                << k;
    }
}

// --wait: a bench starts tarvin-send, then brings the next unit up in its bootloader. The
// port is taken as soon as it is there, found by the window's rule or by --port.
TEST_F(CliSend, WaitTakesAnInstrumentThatAppearsLater)
{
    const std::string file = Image(100);
    for (const std::vector<std::string>& port : {std::vector<std::string>{}, {"--port", "Tarvin"}}) {
        SCOPED_TRACE(port.empty() ? "without --port" : "--port Tarvin");
        std::vector<std::string> args = {file, "--wait", "20", "--interval", "150"};
        args.insert(args.end(), port.begin(), port.end());
        ChildProcess send;
        StartSend(send, args);
        ASSERT_TRUE(send.WaitForOutput("Waiting up to 20 s for ", seconds(10)))
            << send.Output() << send.ErrorOutput();
        // A unit takes a while to come up: the looks that find nothing go on meanwhile.
        std::this_thread::sleep_for(seconds(2));
        InstrumentProcess instrument;
        ASSERT_TRUE(instrument.Start());
        const std::optional<int> status = send.WaitExit(seconds(30));
        ASSERT_TRUE(status) << send.Output() << send.ErrorOutput();
        EXPECT_TRUE(Delivered(*status, jack_.Log())) << *status << send.Output() << send.ErrorOutput();
        EXPECT_TRUE(Contains(send.Output(), ": delivered, sent 100 bytes")) << send.Output();
        EXPECT_EQ(Contains(send.Output(), "No --port given: sending to \"" + instrument.JackPortName()),
                  port.empty())
            << send.Output();
        EXPECT_EQ(instrument.WaitExit(seconds(10)), 0) << instrument.Output();
        const std::vector<std::string> verdicts = instrument.Verdicts();
        ASSERT_EQ(verdicts.size(), 1u) << instrument.Output();
        EXPECT_EQ(verdicts[0].rfind("PASS: received 100 bytes", 0), 0u) << verdicts[0];
    }
}

// A bench that always gives --wait: a port that is there already is taken at the first look.
TEST_F(CliSend, WaitForAPortThatIsThereSendsAtOnce)
{
    InstrumentProcess instrument;
    ASSERT_TRUE(instrument.Start());
    const CliResult r =
        RunCli({"send", Image(100), "--wait", "60", "--interval", "150", "--completion-pause", "0"});
    EXPECT_TRUE(Delivered(r.status, jack_.Log())) << r.status << r.out << r.err;
    EXPECT_EQ(r.out.rfind("No --port given: sending to \"" + instrument.JackPortName() + "\"", 0), 0u)
        << r.out;
    EXPECT_FALSE(Contains(r.out + r.err, "Waiting")) << r.out << r.err;
    EXPECT_EQ(instrument.WaitExit(seconds(10)), 0) << instrument.Output();
}

// A port that never comes ends the wait with a status and a line of its own; Ctrl+C ends it
// at once. Nothing is sent either way.
TEST_F(CliSend, WaitThatEndsOrIsStoppedSendsNothing)
{
    const std::string file = Image(100);
    const struct
    {
        std::vector<std::string> port;
        std::string waiting, error;
    } cases[] = {
        {{},
         "Waiting up to 1 s for the instrument's MIDI output port, or another device's, to appear (Ctrl+C "
         "stops).\n",
         "tarvin-send: no port to send to appeared within 1 s: no MIDI output port found\n"},
        {{"--port", "Tarvin"},
         "Waiting up to 1 s for each --port to appear: \"Tarvin\" (Ctrl+C stops).\n",
         "tarvin-send: no port to send to appeared within 1 s: no MIDI output port matches \"Tarvin\": "
         "there is no MIDI output port\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        std::vector<std::string> args = {"send", file, "--wait", "1"};
        args.insert(args.end(), c.port.begin(), c.port.end());
        const CliResult r = RunCli(args);
        EXPECT_EQ(r.status, 12);
        EXPECT_EQ(r.out, c.waiting);
        EXPECT_EQ(r.err, c.error);
    }

    ChildProcess send;
    StartSend(send, {file, "--wait", "600"});
    ASSERT_TRUE(send.WaitForOutput("Waiting up to 600 s for ", seconds(10))) << send.ErrorOutput();
    send.Signal(SIGINT);
    EXPECT_EQ(send.WaitExit(seconds(30)), 130) << send.Output() << send.ErrorOutput();
    EXPECT_EQ(send.ErrorOutput(), "cancelled\n");
}
