// What tarvin-send says about the MIDI service itself: one line of its own where no service
// runs (the libraries' words only when asked for) or where it does not answer, and a bridge
// port that would lose every data message.

#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "tests/cli/cli_run.h"
#include "tests/cli/json_output.h"
#include "tests/support/files.h"
#include "tests/support/hex_text.h"
#include "tests/support/jack_server.h"
#include "tests/support/midi_capture.h"
#include "tests/support/scoped_env.h"
#include "cli/midi_ports.h"
#include "ports/midi_names.h"

static std::string SmallImage(const TempDir& dir)
{
    const std::string path = dir.File("image.hex");
    const std::string text = HexFileText("", std::vector<unsigned char>(100, 0x42));
    WriteFileBytes(path, std::vector<unsigned char>(text.begin(), text.end()));
    return path;
}

TEST(CliMidiService, NoServiceIsOneLineOfOursAndVerboseShowsTheLibraries)
{
    TempDir dir;
    const std::string image = SmallImage(dir);
    // No JACK server under this name, and an ALSA with no sequencer, as on a machine with
    // neither running.
    const std::string no_alsa = dir.File("no-alsa.conf");
    WriteFileBytes(no_alsa, {});
    ScopedEnv alsa("ALSA_CONFIG_PATH", no_alsa);
    ScopedEnv server("JACK_DEFAULT_SERVER", "tarvin-test-no-server-" + std::to_string(getpid()));
    ScopedEnv no_start("JACK_NO_START_SERVER", "1");
    const std::string ours =
        "tarvin-send: no MIDI service is running: start JACK or connect a MIDI interface.\n";

    const struct
    {
        const char* what;
        std::vector<std::string> args;
        const char* variable; // TARVIN_MIDI_VERBOSE
        int status;
        bool libraries_said;
    } cases[] = {
        {"list", {"list"}, "", 0, false},
        {"send", {"send", image, "--port", "Tarvin"}, "", 3, false},
        {"variable 0", {"list"}, "0", 0, false},
        {"--verbose", {"list", "--verbose"}, "", 0, true},
        {"variable 1", {"send", image, "--port", "Tarvin"}, "1", 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnv verbose("TARVIN_MIDI_VERBOSE", c.variable);
        const CliResult r = RunCli(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out, "");
        if (!c.libraries_said) {
            EXPECT_EQ(r.err, ours);
            continue;
        }
        EXPECT_TRUE(Contains(r.err, ours)) << r.err;
        EXPECT_TRUE(Contains(r.err, "ALSA lib ")) << r.err;
        EXPECT_TRUE(Contains(r.err, "jack server is not running")) << r.err;
        // RtMidi's own, from the client it makes to send; list reads the ports without it.
        if (c.args[0] == "send")
            EXPECT_TRUE(Contains(r.err, "JACK server not running?")) << r.err;
    }

    // A script is told the same on standard output.
    const CliResult list = RunCli({"list", "--json"});
    EXPECT_EQ(list.status, 0);
    const std::vector<Json> listed = JsonLinesOf(list.out);
    ASSERT_EQ(listed.size(), 1u) << list.out;
    EXPECT_EQ(listed[0]["count"], 0);
    EXPECT_EQ(listed[0]["note"], "no MIDI service is running: start JACK or connect a MIDI interface.");
    const CliResult send = RunCli({"send", image, "--port", "Tarvin", "--json"});
    EXPECT_EQ(send.status, 3);
    const std::vector<Json> refusal = JsonLinesOf(send.out);
    ASSERT_EQ(refusal.size(), 1u) << send.out;
    EXPECT_EQ(refusal[0],
              (Json{{"type", "error"},
                    {"schema", 1},
                    {"version", TARVIN_VERSION},
                    {"status", 3},
                    {"message", "no MIDI service is running: start JACK or connect a MIDI interface."}}));
}

// a2jmidid's ports are named "a2j:<ALSA client> [<number>] (playback): <ALSA port>".
TEST(CliMidiService, BridgeThatDropsLongMessagesIsRefused)
{
    JackServer jack;
    ASSERT_TRUE(jack.Start());
    MidiCapture bridge("Tarvin [20] (playback): Tarvin MIDI 1", "a2j");
    const std::string port = "a2j:Tarvin [20] (playback): Tarvin MIDI 1";
    TempDir dir;

    const CliResult list = RunCli({"list"});
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out, "0\t" + port + "\n");

    // Waiting, its open is tried again until the wait ends, and then its own reason is given.
    const std::string image = SmallImage(dir);
    const std::string refused = "tarvin-send: cannot open \"" + port + "\": \"" + port +
                                "\" is a port of the JACK-to-ALSA MIDI bridge (a2jmidid), which drops "
                                "every message longer than 16 bytes";
    for (const std::vector<std::string>& wait : {std::vector<std::string>{}, {"--wait", "1"}}) {
        SCOPED_TRACE(wait.size());
        std::vector<std::string> args = {"send", image, "--port", "Tarvin", "--completion-pause", "0"};
        args.insert(args.end(), wait.begin(), wait.end());
        const CliResult r = RunCli(args);
        EXPECT_EQ(r.status, 3) << r.out << r.err;
        EXPECT_TRUE(Contains(r.err, refused)) << r.err;
        EXPECT_TRUE(Contains(r.err, "start JACK with its ALSA MIDI back end")) << r.err;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(bridge.Count(), 0u);
}

// A stopped server keeps a client's open waiting for as long as it stays stopped: list and
// send give up after the bound with one line of their own, and the program ends although a
// thread of it is still inside the JACK library.
TEST(CliMidiService, StoppedServerIsABoundedWait)
{
    JackServer jack;
    ASSERT_TRUE(jack.Start());
    TempDir dir;
    const std::string image = SmallImage(dir);
    jack.Pause();
    const struct
    {
        const char* what;
        std::vector<std::string> args;
        bool json;
    } cases[] = {
        {"list", {"list"}, false},
        {"send, for a script", {"send", image, "--port", "Tarvin", "--json"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto start = std::chrono::steady_clock::now();
        const CliResult r = RunCli(c.args, kServiceAnswerBound + std::chrono::seconds(10));
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(r.status, 6) << r.out << r.err;
        EXPECT_GE(took, kServiceAnswerBound);
        EXPECT_LT(took, kServiceAnswerBound + std::chrono::seconds(2));
        EXPECT_EQ(r.err, "tarvin-send: The JACK server is not responding.\n");
        if (!c.json) {
            EXPECT_EQ(r.out, "");
            continue;
        }
        const std::vector<Json> lines = JsonLinesOf(r.out);
        ASSERT_EQ(lines.size(), 1u) << r.out;
        EXPECT_EQ(lines[0], (Json{{"type", "error"},
                                  {"schema", 1},
                                  {"version", TARVIN_VERSION},
                                  {"status", 6},
                                  {"message", "The JACK server is not responding."}}));
    }
    EXPECT_TRUE(jack.Resume());
    // Once it goes on, it answers as ever.
    const CliResult list = RunCli({"list"});
    EXPECT_EQ(list.status, 0) << list.err;
}

// The server stops as our port registers, before its connection: the open would wait for as
// long as it stays stopped. send gives up after the bound, having sent nothing.
TEST(CliMidiService, ServerStoppedWhileThePortOpensIsABoundedWait)
{
    JackServer jack;
    // The program ends with its clients left to the stopped server: a synchronous one would
    // wait on them long after it goes on.
    ASSERT_TRUE(jack.Start({}, std::chrono::seconds(10), JackServer::LateClients::Drop));
    MidiCapture instrument("Tarvin Bootloader");
    TempDir dir;
    PauseAtPortRegistration pause(jack, kMidiPortName);
    const auto start = std::chrono::steady_clock::now();
    const CliResult r = RunCli({"send", SmallImage(dir), "--port", "Tarvin", "--completion-pause", "0"},
                               kServiceAnswerBound + std::chrono::seconds(10));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(pause.WaitForPause(std::chrono::milliseconds(0)));
    EXPECT_EQ(r.status, 6) << r.out << r.err;
    EXPECT_EQ(r.err, "tarvin-send: The JACK server is not responding.\n");
    EXPECT_LT(took, kServiceAnswerBound + std::chrono::seconds(2));
    EXPECT_TRUE(jack.Resume());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(instrument.Count(), 0u);
}
