// The updater's window as a screen reader and a keyboard user meet it: read through AT-SPI
// on a session bus of the test's own, driven by real key presses.

#include <algorithm>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include "tests/e2e/installed_updater.h"

using namespace std::chrono_literals;

static const char kSignature[] = "ORVANE-TARVIN-01 Accessibility test image";
static const std::string kReader = TARVIN_SOURCE_DIR "/tests/e2e/accessible_tree.py";
static const std::string kLooking = "Device: looking for MIDI ports\u2026";
static const std::string kInstrumentLine = "Device: Tarvin Bootloader (emulated)";

// One object of the window, as tests/e2e/accessible_tree.py prints it.
struct Accessible
{
    int depth = 0;
    std::string role, name, description, value;
};

static std::string Unescaped(const std::string& field)
{
    std::string text;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 1 < field.size()) {
            const char c = field[++i];
            text += c == 't' ? '\t' : c == 'n' ? '\n' : c;
        } else {
            text += field[i];
        }
    }
    return text;
}

static std::vector<Accessible> ParseTree(const std::string& text)
{
    std::vector<Accessible> objects;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, '\t');)
            fields.push_back(Unescaped(field));
        if (line.back() == '\t')
            fields.emplace_back();
        if (fields.size() == 5)
            objects.push_back({std::stoi(fields[0]), fields[1], fields[2], fields[3], fields[4]});
    }
    return objects;
}

class AccessibleWindowTest : public UpdaterE2eTest
{
protected:
    void SetUp() override
    {
        // The accessibility bus starts on this session bus, for this test's updater alone.
        ASSERT_TRUE(bus_.Start("dbus-daemon", {"--session", "--nofork", "--print-address=1"}, true));
        ASSERT_TRUE(bus_.WaitForOutput("\n", 10s)) << bus_.ErrorOutput();
        std::string address = bus_.Output();
        address.erase(address.find('\n'));
        bus_address_.emplace("DBUS_SESSION_BUS_ADDRESS", address);
        // The test program turns GTK's bridge off for every other test.
        bridge_.emplace("NO_AT_BRIDGE", "0");
    }

    // The window's objects now, in the tree's order; empty when it could not be read.
    std::vector<Accessible> Tree()
    {
        const auto out = RunTool(kReader, {"tree", "tarvin-updater"}, 20s);
        return out ? ParseTree(*out) : std::vector<Accessible>();
    }

    // The first object of `role` now; empty when there is none.
    std::optional<Accessible> Find(const std::string& role)
    {
        for (const Accessible& object : Tree()) {
            if (object.role == role)
                return object;
        }
        return std::nullopt;
    }

    // Reads the window until `holds` is true of the first object of `role`, or `timeout` passes.
    std::optional<Accessible> WaitFor(const std::string& role,
                                      const std::function<bool(const Accessible&)>& holds,
                                      std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const auto object = Find(role);
            if (object && holds(*object))
                return object;
            if (std::chrono::steady_clock::now() >= deadline)
                return std::nullopt;
            std::this_thread::sleep_for(100ms);
        }
    }
    std::optional<Accessible> WaitForStatusBar(const std::function<bool(const Accessible&)>& holds,
                                               std::chrono::milliseconds timeout)
    {
        return WaitFor("status bar", holds, timeout);
    }
    std::optional<Accessible> WaitForStatus(const std::string& text, std::chrono::milliseconds timeout)
    {
        return WaitForStatusBar([&](const Accessible& bar) { return bar.name == text; }, timeout);
    }

    // A loaded machine makes the JACK server fall behind now and then, which the window rightly
    // reports in a box as the outcome shows; the box is answered, and must have had a cause.
    void AnswerFellBehindBox()
    {
        if (const auto box = FindWindow("The MIDI service fell behind", 500ms)) {
            EXPECT_NE(jack.Log().find("XRun"), std::string::npos) << jack.Log();
            EXPECT_TRUE(PressKeys(*box, {"Return"}));
            EXPECT_TRUE(WaitForWindowGone("The MIDI service fell behind", 10s));
        }
    }

    // The object that has the keyboard focus now: its role, name and text; empty when none
    // has it or the window cannot be read.
    std::optional<Accessible> Focused()
    {
        const auto out = RunTool(kReader, {"focused", "tarvin-updater"}, 20s);
        if (!out || out->empty())
            return std::nullopt;
        std::string line = out->substr(0, out->find('\n'));
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, '\t');)
            fields.push_back(Unescaped(field));
        if (!line.empty() && line.back() == '\t')
            fields.emplace_back();
        if (fields.size() != 3)
            return std::nullopt;
        Accessible focused;
        focused.role = fields[0];
        focused.name = fields[1];
        focused.value = fields[2]; // the text
        return focused;
    }
    // Reads the focus until `holds` is true of it, or `timeout` passes; what it was last.
    std::optional<Accessible> WaitForFocus(const std::function<bool(const Accessible&)>& holds,
                                           std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const auto focused = Focused();
            if ((focused && holds(*focused)) || std::chrono::steady_clock::now() >= deadline)
                return focused;
            std::this_thread::sleep_for(100ms);
        }
    }

    // Starts listening for changes of names until `text` is one, or for `seconds`.
    testing::AssertionResult Listen(ChildProcess& listener, const std::string& text, int seconds)
    {
        if (auto started =
                listener.Start(kReader, {"watch", "tarvin-updater", std::to_string(seconds), text});
            !started)
            return started;
        if (!listener.WaitForOutput("listening", 20s))
            return testing::AssertionFailure() << "the reader does not listen: " << listener.Output();
        return testing::AssertionSuccess();
    }

private:
    ChildProcess bus_;
    std::optional<ScopedEnv> bus_address_;
    std::optional<ScopedEnv> bridge_;
};

// What the window shows, a screen reader reads: every control with its role and its text,
// the progress bar by name with its value, the status line with its state, the estimate,
// the countdown and the outcome; and the outcome's arrival is an event it can speak.
TEST_F(AccessibleWindowTest, AScreenReaderReadsTheWindowBeforeDuringAndAfterAnUpdate)
{
    ASSERT_TRUE(jack.Start());
    ASSERT_TRUE(instrument.Start({"--transfers", "2", "--timeout", "60"}));
    // 16 data messages of 256 bytes, one every 250 ms: 4 s to read the window in.
    InstallFirmware(HexFileText(kSignature, CountingBytes(4096, 0x11, 3)));
    ASSERT_TRUE(StartUpdater());
    // The window is painted before its listing is in; the device line says which.
    ASSERT_TRUE(WaitFor(
        "label", [](const Accessible& line) { return line.name != kLooking; }, 20s))
        << "the device line still reads \"" << kLooking << "\"";

    const std::vector<Accessible> ready = Tree();
    ASSERT_FALSE(ready.empty()) << "the window cannot be read through AT-SPI";
    const std::string file_line =
        "File: Tarvin.hex \"Accessibility test image\", 4096 bytes, checksum 0x082C";
    std::vector<std::pair<std::string, std::string>> controls;
    for (const Accessible& object : ready) {
        EXPECT_FALSE(object.role.empty() || object.role == "unknown") << object.name;
        // Containers (the frame's filler and panel) have nothing to say of their own.
        if (object.role == "filler" || object.role == "panel")
            continue;
        // The file line is cut to the window's width; its description holds the whole.
        const bool whole_file_line = object.name.rfind("File: Tarvin.hex", 0) == 0 &&
                                     object.description.find(file_line) != std::string::npos;
        controls.emplace_back(object.role, whole_file_line ? file_line : object.name);
    }
    const std::vector<std::pair<std::string, std::string>> expected{
        {"frame", "Tarvin Firmware Updater"},
        {"label", kInstrumentLine},
        {"label", file_line},
        {"label", "One packet of 256 firmware bytes per 250 ms"},
        {"push button", "Update Firmware"},
        {"push button", "Exit"},
        {"progress bar", "Update progress"},
        {"status bar", "Ready"},
    };
    EXPECT_EQ(controls, expected);
    const auto gauge = Find("progress bar");
    ASSERT_TRUE(gauge);
    EXPECT_EQ(gauge->value, "0");
    const auto idle = Find("status bar");
    ASSERT_TRUE(idle);
    EXPECT_EQ(idle->description, "about 5 s + 5 s to finish");

    ChildProcess listener;
    const std::string outcome = "Download complete, sent 4096 bytes";
    ASSERT_TRUE(Listen(listener, outcome, 30));
    ASSERT_TRUE(Press({"ctrl+u"}));

    // Mid-update: the bar has a value strictly between empty and full.
    const auto running = WaitForStatusBar(
        [](const Accessible& bar) { return bar.description.rfind("Message ", 0) == 0; }, 10s);
    ASSERT_TRUE(running) << UpdaterOutput();
    EXPECT_EQ(running->name, "Downloading...");
    std::optional<Accessible> part_way;
    for (int i = 0; i < 20 && !part_way; ++i) {
        const auto bar = Find("progress bar");
        if (bar && !bar->value.empty() && std::stod(bar->value) > 0 && std::stod(bar->value) < 1)
            part_way = bar;
    }
    ASSERT_TRUE(part_way) << "the progress bar was never read part-way";
    EXPECT_EQ(part_way->name, "Update progress");
    const auto cancel = Find("push button");
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->name, "Cancel updating");

    // The outcome comes as a change of the status bar's name, the event a screen reader speaks.
    ASSERT_EQ(listener.WaitExit(30s), 0) << listener.Output();
    const std::vector<std::string> heard =
        LinesAmong(listener.Output(), {"status bar | Downloading...", "status bar | " + outcome});
    EXPECT_EQ(heard, (std::vector<std::string>{"status bar | Downloading...", "status bar | " + outcome}))
        << listener.Output();

    const auto done = WaitForStatus(outcome, 5s);
    ASSERT_TRUE(done);
    AnswerFellBehindBox();
    EXPECT_EQ(done->description.rfind("Took ", 0), 0u) << done->description;
    const auto full = Find("progress bar");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->value, "1");
    EXPECT_EQ(QuitUpdater(), 0);
}

// A fresh install has no firmware file: a screen reader hears how to load one, and where
// start-up looked, from the file line.
TEST_F(AccessibleWindowTest, WithNoFirmwareTheFileLineSaysHowToLoadOne)
{
    ASSERT_TRUE(jack.Start());
    ASSERT_TRUE(StartUpdater());
    const std::string invitation =
        "No firmware file yet. To load one, choose File > Open... or drop a .hex file on this window.";
    std::optional<Accessible> line;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!line && std::chrono::steady_clock::now() < deadline) {
        for (const Accessible& object : Tree()) {
            std::string joined = object.name;
            std::replace(joined.begin(), joined.end(), '\n', ' ');
            if (object.role == "label" && joined == invitation)
                line = object;
        }
        if (!line)
            std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(line) << "no label reads \"" << invitation << "\"";
    // Where start-up looked is the line's tooltip, which a screen reader reads as its description.
    EXPECT_EQ(line->description, "At start the updater loads the first of:\n" +
                                     tree.File("bin/../Firmware/Tarvin.hex") + "\n" +
                                     data_folder.File("tarvin-updater/Firmware/Tarvin.hex"));
    EXPECT_EQ(QuitUpdater(), 0);
}

// The device line names the port once the listing is in, and a screen reader is told so: the
// change is an event of the line's name. The server is held until the reader listens, so the
// listing cannot be in before.
TEST_F(AccessibleWindowTest, TheDeviceLineAnnouncesThePortWhenTheListingIsIn)
{
    ASSERT_TRUE(jack.Start());
    ASSERT_TRUE(instrument.Start({"--transfers", "1", "--timeout", "60"}));
    InstallFirmware(HexFileText(kSignature, CountingBytes(1024, 0x05, 9)));
    // Held for as long as the reader may take to start, however loaded the machine.
    jack.Pause(std::chrono::minutes(2));
    ASSERT_TRUE(StartUpdater());
    const auto waiting = Find("label");
    ASSERT_TRUE(waiting);
    // Before the service's time is out, or after, when the line says it does not answer.
    EXPECT_TRUE(waiting->name == kLooking || waiting->name == "Device: The JACK server is not responding.")
        << waiting->name;

    ChildProcess listener;
    ASSERT_TRUE(Listen(listener, kInstrumentLine, 30));
    ASSERT_TRUE(jack.Resume());
    ASSERT_EQ(listener.WaitExit(40s), 0) << listener.Output();
    EXPECT_EQ(LinesAmong(listener.Output(), {"label | " + kInstrumentLine}).size(), 1u) << listener.Output();
    const auto named = Find("label");
    ASSERT_TRUE(named);
    EXPECT_EQ(named->name, kInstrumentLine);
    EXPECT_EQ(QuitUpdater(), 0);
}

// No control has the focus at start: a stray Enter or Space sends nothing to the port the
// window chose. The first Tab reaches Update Firmware, the next one Exit, as they read.
TEST_F(AccessibleWindowTest, KeysAtStartSendNothingAndTabGoesTopToBottom)
{
    ASSERT_TRUE(jack.Start());
    ASSERT_TRUE(instrument.Start({"--transfers", "2", "--timeout", "60"}));
    InstallFirmware(HexFileText(kSignature, CountingBytes(1024, 0x05, 9)));
    ASSERT_TRUE(StartUpdater());

    ASSERT_TRUE(Press({"Return", "space", "KP_Enter"}));
    EXPECT_FALSE(WaitForUpdaterOutput("Firmware Header:", 1s)) << "a key at start began an update";
    const auto idle = Find("status bar");
    ASSERT_TRUE(idle);
    EXPECT_EQ(idle->name, "Ready");

    ASSERT_TRUE(Press({"Tab", "Return"}));
    ASSERT_TRUE(WaitForUpdaterOutput("Firmware Header:", 5s)) << "the first Tab is not on Update Firmware";
    ASSERT_TRUE(WaitForStatus("Download complete, sent 1024 bytes", 20s));
    AnswerFellBehindBox();
    const std::vector<std::string> verdicts = WaitForVerdicts(1, 5s);
    ASSERT_EQ(verdicts.size(), 1u) << instrument.Output();
    EXPECT_EQ(verdicts[0].rfind("PASS: received 1024 bytes", 0), 0u) << verdicts[0];

    // The focus stayed on Update Firmware through the update; Exit is next.
    ASSERT_TRUE(Press({"Tab", "Return"}));
    EXPECT_EQ(WaitForUpdaterExit(5s), 0) << "the second Tab is not on Exit";
    EXPECT_EQ(CountLines(UpdaterOutput(), "Firmware Header:"), 1u);
}

// Alt+U starts an update after an update and after a cancel, as it does the first time;
// Alt+C cancels one under way.
TEST_F(AccessibleWindowTest, AltUStartsEveryUpdateAndAltCCancelsOne)
{
    ASSERT_TRUE(jack.Start());
    ASSERT_TRUE(instrument.Start({"--transfers", "4", "--timeout", "60"}));
    // 8 data messages: 2 s to cancel in.
    InstallFirmware(HexFileText(kSignature, CountingBytes(2048, 0x07, 5)));
    ASSERT_TRUE(StartUpdater());

    ASSERT_TRUE(Press({"alt+u"}));
    ASSERT_TRUE(WaitForStatus("Download complete, sent 2048 bytes", 20s)) << UpdaterOutput();
    AnswerFellBehindBox();

    for (int times = 2; times <= 3; ++times) {
        SCOPED_TRACE(times);
        ASSERT_TRUE(Press({"alt+u"}));
        ASSERT_TRUE(WaitForUpdaterOutput("Firmware Header:", 5s, times)) << "Alt+U started nothing";
        ASSERT_TRUE(Press({"alt+c"}));
        const auto stopped = WaitForStatus("Download aborted.", 5s);
        ASSERT_TRUE(stopped) << "Alt+C cancelled nothing";
        EXPECT_EQ(stopped->description.rfind("Stopped after ", 0), 0u) << stopped->description;
        const auto button = Find("push button");
        ASSERT_TRUE(button);
        EXPECT_EQ(button->name, "Update Firmware");
    }
    EXPECT_EQ(CountLines(UpdaterOutput(), "Firmware Trailer:"), 1u);
    EXPECT_EQ(QuitUpdater(), 0);
}

// The interface check as a keyboard and screen reader user meets it, against the emulated
// interface that cuts long messages: the Device menu opens it, Alt+I reaches the input port,
// Alt+C checks, the outcome takes the focus and reads the recommendation, the results list
// reads each setting's line, and Alt+A applies it to the window's Timing.
TEST_F(AccessibleWindowTest, TheInterfaceCheckByKeysReadsItsOutcomeAndApplies)
{
    ASSERT_TRUE(jack.Start());
    ChildProcess interface;
    ASSERT_TRUE(interface.Start(TARVIN_INTERFACE, {"--cut", "200"}));
    ASSERT_TRUE(interface.WaitForOutput("[interface] ready", 20s)) << interface.Output();
    InstallFirmware(HexFileText(kSignature, CountingBytes(1024, 0x05, 9)));
    ASSERT_TRUE(StartUpdater());
    const auto device = WaitFor(
        "label", [](const Accessible& line) { return line.name != kLooking; }, 20s);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->name.rfind("Device: Tarvin Interface (emulated)", 0), 0u) << device->name;

    ASSERT_TRUE(Press({"alt+d", "i"}));
    const auto dialog = FindWindow("Check MIDI Interface", 20s);
    ASSERT_TRUE(dialog) << "Device > Check MIDI Interface did not open the dialog";
    // Once the inputs are listed, Check has the focus.
    const auto listed = WaitForFocus([](const Accessible& f) { return f.name == "Check"; }, 20s);
    ASSERT_TRUE(listed && listed->role == "push button") << (listed ? listed->name : "no focus");

    // The label's mnemonic reaches the choice of input, where the keys choose among them; a
    // screen reader hears the focus arrive there, on the button GTK's choice holds, by the
    // choice's name.
    ChildProcess focus;
    ASSERT_TRUE(focus.Start(kReader, {"watch-focus", "tarvin-updater", "20", "toggle button"}));
    ASSERT_TRUE(focus.WaitForOutput("listening", 20s)) << focus.Output();
    ASSERT_TRUE(PressKeys(*dialog, {"alt+i", "Home"}));
    ASSERT_EQ(focus.WaitExit(30s), 0) << focus.Output();
    EXPECT_FALSE(LinesAmong(focus.Output(), {"toggle button | Input port"}).empty()) << focus.Output();
    const auto input = Find("combo box");
    ASSERT_TRUE(input);
    EXPECT_EQ(input->name, "Input port");

    ASSERT_TRUE(PressKeys(*dialog, {"alt+c"}));
    const std::string recommended =
        "Recommended: 64 bytes every 150 ms, the fastest setting that came back intact.";
    const auto outcome = WaitForFocus([](const Accessible& f) { return f.name == "Outcome"; }, 90s);
    ASSERT_TRUE(outcome && outcome->name == "Outcome")
        << (outcome ? outcome->role + " " + outcome->name : "no focus");
    EXPECT_EQ(outcome->role, "text");
    EXPECT_EQ(outcome->value, recommended);
    // Each setting's line is an object of the results list.
    std::vector<std::string> lines;
    for (const Accessible& object : Tree())
        if (object.name.find(" bytes every ") != std::string::npos && object.name != recommended)
            lines.push_back(object.name);
    EXPECT_EQ(lines.size(), 9u) << testing::PrintToString(lines);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "64 bytes every 150 ms: intact"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "256 bytes every 250 ms: cut (6 of 8 messages)"), 1);

    ASSERT_TRUE(PressKeys(*dialog, {"alt+a"}));
    ASSERT_TRUE(WaitForWindowGone("Check MIDI Interface", 10s));
    EXPECT_TRUE(
        WaitForStatus("Timing set to 64 bytes every 150 ms, as the interface check recommends.", 10s));
    bool applied = false;
    for (const Accessible& object : Tree())
        applied = applied ||
                  (object.role == "label" && object.name == "One packet of 64 firmware bytes per 150 ms");
    EXPECT_TRUE(applied) << "the window's settings line does not show the setting applied";
    EXPECT_EQ(QuitUpdater(), 0);
    interface.Stop();
}
