// The port the window takes by itself: the instrument's, never a loopback or a software
// synthesizer listed first. Other programs' names show on one line, whatever their bytes.
#include "tests/app/updater_fixture.h"

#include "app/ids.h"
#include "tests/support/instrument_process.h"
#include "tests/support/user_language.h"
#include "transfer/transfer.h"

#include <clocale>

#include <wx/tooltip.h>

namespace {

const wxString ask = "Device: choose the instrument's port in the Device menu";

class PortChoiceTest : public UpdaterTest
{
protected:
    // A port of the tests' own under a client name of the test's choosing.
    MidiCapture& AddPort(const std::string& port, const std::string& client)
    {
        ports.push_back(std::make_unique<MidiCapture>(port, client));
        return *ports.back();
    }
    using UpdaterTest::AddPort;

    std::vector<bool> Checks()
    {
        std::vector<bool> checks;
        for (wxMenuItem* item : Page().DeviceMenu()->GetMenuItems())
            if (item->GetId() >= ID_DEVICE_FIRST && item->GetId() <= ID_DEVICE_LAST)
                checks.push_back(item->IsCheckable() && item->IsChecked());
        return checks;
    }
};

// As on a desktop where another program's MIDI input is listed before the instrument.
TEST_F(PortChoiceTest, InstrumentChosenOverAnotherProgramsPortListedFirst)
{
    MidiCapture& other = AddPort("Sequencer In");
    InstrumentProcess instrument;
    ASSERT_TRUE(instrument.Start({"--output", dir.File("received.bin"), "--timeout", "30"}));
    StartApp();
    ASSERT_EQ(PortLabels(),
              (std::vector<std::string>{"Sequencer In:Sequencer In", instrument.JackPortName()}));
    EXPECT_EQ(Checks(), (std::vector<bool>{false, true}));
    EXPECT_EQ(Frame().Devices().Index(), 1);
    EXPECT_EQ(Page().DeviceLine()->GetLabel(), "Device: Tarvin Bootloader (emulated)");

    Load(HexFile("image.hex", 0x1000, std::vector<unsigned char>(300, 0x33)));
    Menu(ID_INTERVAL_FIRST);
    PressUpdate();
    ASSERT_TRUE(RunUntil([&] { return !Controller().Busy(); }, std::chrono::seconds(20)));
    EXPECT_EQ(Status(), "Download complete, sent 300 bytes");
    ASSERT_TRUE(instrument.WaitExit(std::chrono::seconds(10)).has_value());
    ASSERT_EQ(instrument.Verdicts().size(), 1u) << instrument.Output();
    EXPECT_EQ(instrument.Verdicts()[0].rfind("PASS: received 300 bytes", 0), 0u) << instrument.Verdicts()[0];
    EXPECT_EQ(other.Count(), 0u);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PortChoiceTest, AnotherDeviceIsChosenOverALoopbackListedFirst)
{
    AddPort("Midi Through Port-0", "Midi Through");
    AddPort("Keys");
    StartApp();
    EXPECT_EQ(PortLabels(),
              (std::vector<std::string>{"Midi Through:Midi Through Port-0 (loopback)", "Keys:Keys"}));
    EXPECT_EQ(Checks(), (std::vector<bool>{false, true}));
    EXPECT_EQ(Frame().Devices().Index(), 1);
    EXPECT_EQ(Page().DeviceLine()->GetLabel(), "Device: Keys");
}

// Nothing goes to a loopback or a synthesizer unless the user picks it; then it does.
TEST_F(PortChoiceTest, OnlyLoopbacksAndSynthesizersLeaveTheChoiceToTheUser)
{
    MidiCapture& through = AddPort("Midi Through Port-0", "Midi Through");
    MidiCapture& synth = AddPort("Synth 0", "Microsoft GS Wavetable Synth");
    StartApp();
    EXPECT_EQ(PortLabels(),
              (std::vector<std::string>{"Midi Through:Midi Through Port-0 (loopback)",
                                        "Microsoft GS Wavetable Synth:Synth 0 (software synthesizer)"}));
    EXPECT_EQ(Checks(), (std::vector<bool>{false, false}));
    EXPECT_EQ(Frame().Devices().Index(), -1);
    EXPECT_EQ(Page().DeviceLine()->GetLabel(), ask);
    EXPECT_EQ(Page().DeviceLine()->GetToolTip(), nullptr);
    EXPECT_LE(Page().DeviceLine()->GetBestSize().x, Frame().GetClientSize().x - 20);

    Load(HexFile("image.hex", 0x1000, std::vector<unsigned char>(8, 1)));
    const wxString loaded = Status();
    PressUpdate();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Choose the instrument's port");
    EXPECT_NE(boxes[0].message.Find("Choose the instrument's port in the Device menu."), wxNOT_FOUND)
        << boxes[0].message;
    EXPECT_FALSE(Controller().Busy());
    EXPECT_EQ(Status(), loaded);
    RunFor(std::chrono::milliseconds(100));
    EXPECT_EQ(through.Count() + synth.Count(), 0u);

    Choose(ID_DEVICE_FIRST);
    EXPECT_EQ(Checks(), (std::vector<bool>{true, false}));
    EXPECT_EQ(Page().DeviceLine()->GetLabel(), "Device: Midi Through:Midi Through Port-0");
    // A second click on the marked item keeps it chosen.
    Choose(ID_DEVICE_FIRST);
    EXPECT_EQ(Checks(), (std::vector<bool>{true, false}));
    EXPECT_EQ(Frame().Devices().Index(), 0);
    PressUpdate();
    for (int i = 0; i < 3 && Controller().State() != TransferState::STATE_IDLE; ++i)
        Tick();
    EXPECT_TRUE(through.WaitFor(3, std::chrono::seconds(2)));
    EXPECT_EQ(synth.Count(), 0u);
    EXPECT_EQ(boxes.size(), 1u);
}

// As on a Turkish desktop, whose C library lowers "I" to no "i": the instrument's port
// in capitals is still the instrument's, and nothing goes to the interface listed first.
TEST_F(PortChoiceTest, TurkishDesktopChoosesTheInstrumentInCapitals)
{
    MidiCapture& interface = AddPort("out", "USB MIDI Interface");
    MidiCapture& tarvin = AddPort("Bootloader", "TARVIN");
    // The process's locale as the other tests have it: the window sets the user's.
    const struct Restore
    {
        std::string saved = std::setlocale(LC_ALL, nullptr);
        ~Restore() { std::setlocale(LC_ALL, saved.c_str()); }
    } restore;
    const UserLanguage turkish("tr_TR");
    ASSERT_TRUE(turkish.Ready()) << "localedef could not make tr_TR.UTF-8 (Debian package: locales)";
    StartApp();
    EXPECT_EQ(std::string(std::setlocale(LC_CTYPE, nullptr)), "tr_TR.UTF-8");
    EXPECT_EQ(PortLabels(), (std::vector<std::string>{"USB MIDI Interface:out", "TARVIN:Bootloader"}));
    EXPECT_EQ(Frame().Devices().Index(), 1);
    EXPECT_EQ(Page().DeviceLine()->GetLabel(), "Device: TARVIN:Bootloader");

    Load(HexFile("image.hex", 0x1000, std::vector<unsigned char>(300, 0x44)));
    PressUpdate();
    for (int i = 0; i < 10 && Controller().State() != TransferState::STATE_IDLE; ++i)
        Tick();
    ASSERT_TRUE(RunUntil([&] { return !Controller().Busy(); }, std::chrono::seconds(20)));
    EXPECT_EQ(Status(), "Download complete, sent 300 bytes");
    EXPECT_TRUE(tarvin.WaitFor(4, std::chrono::seconds(5))); // header, two data, trailer
    EXPECT_EQ(interface.Count(), 0u);
}

// FluidSynth on JACK as a desktop runs it, and Qsynth's engine: software synthesizers,
// taken only by hand.
TEST_F(PortChoiceTest, FluidSynthsJackPortsAreNeverChosen)
{
    AddPort("midi_00", "fluidsynth-midi");
    AddPort("midi_00", "qsynth");
    StartApp();
    EXPECT_EQ(PortLabels(), (std::vector<std::string>{"fluidsynth-midi:midi_00 (software synthesizer)",
                                                      "qsynth:midi_00 (software synthesizer)"}));
    EXPECT_EQ(Frame().Devices().Index(), -1);
    EXPECT_EQ(Page().DeviceLine()->GetLabel(), ask);

    AddPort("out", "USB MIDI Interface");
    Menu(ID_RESCAN_PORTS);
    EXPECT_EQ(Frame().Devices().Index(), 2);
    EXPECT_EQ(Page().DeviceLine()->GetLabel(), "Device: USB MIDI Interface:out");
}

// JACK takes any bytes for a name; the menu and the device line show each one that is not
// UTF-8, that would break the line, or that is invisible, as a visible replacement.
TEST_F(PortChoiceTest, OtherProgramsNamesShowOnOneLineWithReplacements)
{
    AddPort("Synth\xE9\n0 Tarvin\x1B[2J", "Odd");
    AddPort("Rock & Roll");
    AddPort("\xE2\x80\xAEniv ra\xE2\x80\x8BT", "x"); // reads "x:Tarvin" as it is
    StartApp();
    const wxString odd = wxString::FromUTF8("Odd:Synth\uFFFD\uFFFD"
                                            "0 Tarvin\uFFFD[2J");
    const wxString turned = wxString::FromUTF8("x:\uFFFDniv ra\uFFFDT");
    const struct
    {
        int id;
        wxString item;
        wxString line;
    } cases[] = {
        {ID_DEVICE_FIRST, odd, "Device: " + odd},
        {ID_DEVICE_FIRST + 1, "Rock & Roll:Rock & Roll", "Device: Rock & Roll"}, // no mnemonic
        {ID_DEVICE_FIRST + 2, turned, "Device: " + turned},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        Choose(c.id);
        EXPECT_EQ(Page().DeviceMenu()->FindItem(c.id)->GetItemLabelText(), c.item);
        EXPECT_EQ(Page().DeviceLine()->GetLabelText(), c.line);
        ASSERT_NE(Page().DeviceLine()->GetToolTip(), nullptr);
        EXPECT_EQ(Page().DeviceLine()->GetToolTip()->GetTip(), c.item);
        EXPECT_EQ(Page().DeviceLine()->GetBestSize().y,
                  Page().SettingsLine()->GetBestSize().y); // one line
    }
}

// A name in a message box keeps the rest of the message in its order.
TEST_F(PortChoiceTest, NamesInMessageBoxesShowInvisibleCharactersAsReplacements)
{
    AddPort("Keys");
    AddPort("\xE2\x80\xAEniv raT", "x");
    StartApp();
    Choose(ID_DEVICE_FIRST + 1);
    ports.pop_back(); // it leaves
    Load(HexFile("image.hex", 0x1000, std::vector<unsigned char>(8, 1)));
    PressUpdate();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].message,
              wxString::FromUTF8("The MIDI output port \"x:\uFFFDniv raT\" is no longer available."));
}
} // namespace
