// check-interface through a private JACK server against the emulated interface, a cable from
// its Out to its In, as it is and with each fault of a cheap interface.

#include <gtest/gtest.h>

#include "tests/cli/cli_run.h"
#include "tests/cli/json_output.h"
#include "tests/support/jack_server.h"
#include "tests/support/midi_capture.h"
#include "cli/midi_ports.h"
#include "ports/midi_names.h"

namespace {

// The emulated interface (tarvin-interface) with `faults`, once its two ports are there.
class Interface
{
public:
    testing::AssertionResult Start(const std::vector<std::string>& faults)
    {
        if (auto started = process_.Start(TARVIN_INTERFACE, faults); !started)
            return started;
        if (!process_.WaitForOutput("[interface] ready", std::chrono::seconds(20)))
            return testing::AssertionFailure() << "the interface did not start:\n" << process_.Output();
        return testing::AssertionSuccess();
    }
    ~Interface() { process_.Stop(); }

private:
    ChildProcess process_;
};

struct Checked
{
    CliResult run;
    std::vector<Json> settings; // the "setting" objects
    Json recommendation;
};

Checked Check(const std::vector<std::string>& options)
{
    std::vector<std::string> args = {"check-interface", "--port", "Tarvin Interface", "--json"};
    args.insert(args.end(), options.begin(), options.end());
    Checked checked;
    checked.run = RunCli(args, std::chrono::seconds(120));
    for (const Json& line : JsonLinesOf(checked.run.out)) {
        if (line["type"] == "setting")
            checked.settings.push_back(line);
        if (line["type"] == "recommendation")
            checked.recommendation = line;
    }
    return checked;
}

} // namespace

class CliCheckInterface : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(jack_.Start({"-r", "48000", "-p", "1024"})); }
    JackServer jack_;
};

TEST_F(CliCheckInterface, EachFaultByItsNameAndTheFastestIntactRecommended)
{
    const struct
    {
        const char* what;
        std::vector<std::string> faults;  // the interface's
        std::vector<std::string> options; // the check's
        std::vector<std::string> results; // by setting, in order
        int status;
        int packet, interval; // recommended; 0: none
    } cases[] = {
        {"a good interface", {}, {"--packet", "256"}, {"intact", "intact", "intact"}, 0, 256, 150},
        {"the rest past 200 bytes dropped",
         {"--cut", "200"},
         {"--interval", "250"},
         {"intact", "cut", "cut"},
         0,
         64,
         250},
        // 2,000 bytes a second through 600 bytes of buffer: full messages every 150 ms overflow it.
        {"too fast for its rate",
         {"--rate", "2000", "--buffer", "600"},
         {"--packet", "256", "--interval", "150"},
         {"lost"},
         10,
         0,
         0},
        {"slow enough for its rate",
         {"--rate", "2000", "--buffer", "600"},
         {"--packet", "256", "--interval", "500"},
         {"intact"},
         0,
         256,
         500},
        // A 5-pin cable's own rate: a full message takes 167 ms, more than the interval.
        {"queued behind the wire",
         {"--rate", "3125"},
         {"--packet", "256", "--interval", "150"},
         {"late"},
         10,
         0,
         0},
        {"one byte in 100 changed",
         {"--corrupt", "100"},
         {"--packet", "64", "--interval", "150"},
         {"corrupted"},
         10,
         0,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Interface interface;
        ASSERT_TRUE(interface.Start(c.faults));
        const Checked checked = Check(c.options);
        EXPECT_EQ(checked.run.status, c.status) << checked.run.err;
        ASSERT_EQ(checked.settings.size(), c.results.size()) << checked.run.out;
        for (size_t i = 0; i < c.results.size(); ++i) {
            EXPECT_EQ(checked.settings[i]["result"], c.results[i]) << checked.settings[i];
            EXPECT_EQ(checked.settings[i]["messages"], 8);
        }
        if (c.packet) {
            EXPECT_EQ(checked.recommendation["packet_size"], c.packet);
            EXPECT_EQ(checked.recommendation["interval_ms"], c.interval);
        } else {
            EXPECT_TRUE(checked.recommendation["packet_size"].is_null()) << checked.recommendation;
        }
    }
}

TEST_F(CliCheckInterface, SaysWhatItChecksAndJudgesLineByLine)
{
    Interface interface;
    ASSERT_TRUE(interface.Start({"--cut", "200"}));
    const CliResult r = RunCli({"check-interface", "--port", "Tarvin Interface", "--interval", "500"},
                               std::chrono::seconds(60));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "Checking the MIDI interface from \"Tarvin Interface (emulated):MIDI Out\" back to \"Tarvin "
              "Interface (emulated)-01:MIDI In\" at 3 settings: about 15 s at most. A cable must go from the "
              "interface's MIDI Out to its own MIDI In, with no instrument on it.\n"
              "64 bytes every 500 ms: intact\n"
              "128 bytes every 500 ms: cut (6 of 8 messages)\n"
              "256 bytes every 500 ms: cut (6 of 8 messages)\n"
              "Recommended: 64 bytes every 500 ms, the fastest setting that came back intact.\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(CliCheckInterface, PortsItCannotTellAreRefused)
{
    Interface interface;
    ASSERT_TRUE(interface.Start({}));
    // An output whose name no input shares.
    MidiCapture other("Synth");
    const struct
    {
        std::vector<std::string> args;
        int status;
        std::string error;
    } cases[] = {
        {{"check-interface"}, 1, "check-interface needs one --port P"},
        {{"check-interface", "--port", "a", "--port", "b"}, 1, "check-interface needs one --port P"},
        {{"list", "--input", "x"}, 1, "--input is for check-interface only"},
        {{"check-interface", "--port", "Synth"}, 3, "no MIDI input port is named like \"Synth:Synth\""},
        {{"check-interface", "--port", "Tarvin Interface", "--input", "Nothing"},
         3,
         "no single MIDI input port matches \"Nothing\"; the input ports are: "},
        {{"check-interface", "--port", "Nothing"}, 3, "no single MIDI output port matches \"Nothing\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const CliResult r = RunCli(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_TRUE(Contains(r.err, "tarvin-send: " + c.error)) << r.err;
    }
}

// list names the inputs check-interface reads from in a section of their own, after the
// outputs' lines that scripts read, and as objects of their own in JSON.
TEST_F(CliCheckInterface, ListShowsTheInputsApart)
{
    Interface interface;
    ASSERT_TRUE(interface.Start({}));
    const std::string output = "Tarvin Interface (emulated):MIDI Out";
    const std::string input = "Tarvin Interface (emulated)-01:MIDI In";

    const CliResult list = RunCli({"list"});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out,
              "0\t" + output + "\n\nMIDI input ports (for check-interface --input):\n0\t" + input + "\n");
    EXPECT_EQ(list.err, "");

    const CliResult json = RunCli({"list", "--json"});
    EXPECT_EQ(json.status, 0) << json.err;
    const std::vector<Json> objects = JsonLinesOf(json.out);
    ASSERT_EQ(objects.size(), 3u) << json.out;
    EXPECT_EQ(objects[1], (Json{{"type", "port"}, {"index", 0}, {"name", output}, {"backend", "jack"}}));
    EXPECT_EQ(objects[2], (Json{{"type", "input"}, {"index", 0}, {"name", input}, {"backend", "jack"}}));
    for (const Json& object : objects)
        ExpectDocumented(object);

    // The index list gives is one --input takes.
    const CliResult r =
        RunCli({"check-interface", "--port", "0", "--input", "0", "--packet", "64", "--interval", "500"},
               std::chrono::seconds(60));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "back to \"" + input + "\"")) << r.out;
}

// The server stops as the check's output registers, before its connection: the open would
// wait for as long as it stays stopped. check-interface gives up after the bound.
TEST(CliCheckInterfaceService, ServerStoppedWhileThePortsOpenIsABoundedWait)
{
    JackServer jack;
    // The program ends with its clients left to the stopped server.
    ASSERT_TRUE(
        jack.Start({"-r", "48000", "-p", "1024"}, std::chrono::seconds(10), JackServer::LateClients::Drop));
    Interface interface;
    ASSERT_TRUE(interface.Start({}));
    PauseAtPortRegistration pause(jack, kMidiPortName);
    const auto start = std::chrono::steady_clock::now();
    const CliResult r = RunCli({"check-interface", "--port", "Tarvin Interface"},
                               kServiceAnswerBound + std::chrono::seconds(10));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(pause.WaitForPause(std::chrono::milliseconds(0)));
    EXPECT_EQ(r.status, 6) << r.out << r.err;
    EXPECT_TRUE(Contains(r.err, "tarvin-send: The JACK server is not responding.\n")) << r.err;
    EXPECT_LT(took, kServiceAnswerBound + std::chrono::seconds(2));
    EXPECT_TRUE(jack.Resume());
}
