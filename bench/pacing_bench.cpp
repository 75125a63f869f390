// The pacing of the two front ends side by side, in one run: the window's toolkit timer
// and tarvin-send's steady-clock deadlines, both driving the transfer engine, whose rule is
// one interval from the end of each hand-over. Both send through a MidiOutput over JACK to
// the emulated instrument. The gaps are taken on the sender's side, as each message is
// handed over; the whole transfer's ratio to nominal on both sides, the receiver's from
// the instrument's header-to-trailer time.
//   pacing_bench [DATA_MESSAGES]   (60 by default, of 64 bytes each)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include <wx/evtloop.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/wx.h>

#include "app/TarvinLoader.h"
#include "app/ids.h"
#include "bench/window_bench.h"
#include "cli/paced_sender.h"
#include "firmware/Firmware.h"
#include "platform/stop_request.h"
#include "tests/support/files.h"
#include "tests/support/hex_text.h"
#include "tests/support/instrument_process.h"
#include "tests/support/jack_server.h"
#include "tests/support/updater_window_page.h"
#include "tests/support/xvfb_server.h"
#include "ports/midi_names.h"
#include "midi/midi_output.h"
#include "transfer/packet.h"
#include "transfer/transfer.h"

wxIMPLEMENT_APP_NO_MAIN(TarvinLoader);

using Clock = std::chrono::steady_clock;

namespace {

// A MIDI output that notes when each message is handed to it.
class TimedMidiOutput : public MidiOutput
{
public:
    using MidiOutput::MidiOutput;
    void Send(const std::vector<unsigned char>& message) override
    {
        handed_over.push_back(Clock::now());
        MidiOutput::Send(message);
    }
    std::vector<Clock::time_point> handed_over;
};

// A box means the run failed; say what it said instead of waiting for a click.
class BoxReporter : public wxModalDialogHook
{
public:
    int Enter(wxDialog* dialog) override
    {
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog))
            std::fprintf(stderr, "%s: %s\n", box->GetTitle().utf8_str().data(),
                         box->GetMessage().utf8_str().data());
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

class NoWatcher : public SendWatcher
{
    void OnStep(const PortTransfer&, const TransferStep&) override {}
    void OnOver(const PortTransfer&) override {}
};

} // namespace

static double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

static double Percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * (values.size() - 1) + 0.5))];
}

// One transfer's figures from its hand-over times: header, D data messages, trailer.
static void Report(const char* driver, int interval, const std::vector<Clock::time_point>& t)
{
    const size_t data = t.size() - 2;
    std::vector<double> over; // each data message after the message before it
    for (size_t k = 1; k <= data; ++k)
        over.push_back(Ms(t[k] - t[k - 1]) - interval);
    const double nominal = double(data + 2) * interval;
    std::printf("%-8s %8d %12.3f %12.3f %12.3f %12.3f %16.5f\n", driver, interval, Percentile(over, 0.5),
                Percentile(over, 0.95), *std::min_element(over.begin(), over.end()),
                *std::max_element(over.begin(), over.end()), Ms(t.back() - t.front()) / nominal);
}

// The instrument's header-to-trailer times, one for each transfer it passed, in order.
static std::vector<double> ReceivedSpans(const std::string& output)
{
    static const std::string mark = "info: header to trailer ";
    std::vector<double> spans;
    for (size_t at = output.find(mark); at != std::string::npos; at = output.find(mark, at + 1))
        spans.push_back(std::atof(output.c_str() + at + mark.size()));
    return spans;
}

int main(int argc, char** argv)
{
    const int data_messages = argc > 1 ? std::max(2, std::atoi(argv[1])) : 60;
    const int intervals[] = {150, 250, 500};
    XvfbServer display;
    JackServer jack;
    // JACK's usual mode, as on a musician's machine.
    if (!jack.Start({"-r", "48000", "-p", "512"}, std::chrono::seconds(10), JackServer::LateClients::Drop)) {
        std::fprintf(stderr, "cannot start jackd\n");
        return 1;
    }
    InstrumentProcess instrument;
    if (!instrument.Start({"--transfers", "6", "--timeout", "120"})) {
        std::fprintf(stderr, "cannot start the instrument\n");
        return 1;
    }
    TempDir dir;
    std::vector<unsigned char> bytes(size_t(data_messages) * 64);
    for (size_t k = 0; k < bytes.size(); ++k)
        bytes[k] = static_cast<unsigned char>(k * 13);
    const std::string path = dir.File("image.hex");
    std::ofstream(path) << HexFileText("", bytes);

    int wx_argc = 1;
    if (!wxEntryStart(wx_argc, argv))
        return 1;
    wxGetApp().completion_pause_seconds = 0;
    if (!wxTheApp->CallOnInit())
        return 1;
    BoxReporter boxes;
    boxes.Register();
    TarvinFrame& frame = *dynamic_cast<TarvinFrame*>(wxTheApp->GetTopWindow());
    const UpdaterWindowPage page(frame);
    if (!WaitForPortList(frame, std::chrono::seconds(20))) {
        std::fprintf(stderr, "the window did not list its MIDI ports\n");
        return 1;
    }
    // The window's own driver, with the output it listed through swapped for one that notes
    // the times.
    auto* window_output = new TimedMidiOutput(kMidiClientName);
    frame.Controller().UseOutput(std::unique_ptr<MidiOutput>(window_output));
    frame.LoadFirmwareFile(wxString::FromUTF8(path));

    std::printf("%d data messages of 64 bytes; JACK 48 kHz / 512 frames; times where each message is handed "
                "over\n",
                data_messages);
    std::printf("%-8s %8s %12s %12s %12s %12s %16s\n", "driver", "interval", "median over", "p95 over",
                "min over", "max over", "total / nominal");
    for (int i = 0; i < 3; ++i) {
        // The settings the window's steps read, as its Timing menu sets them.
        frame.Controller().SetPacketSize(64);
        frame.Controller().SetInterval(intervals[i]);
        window_output->handed_over.clear();
        wxEventLoop loop;
        wxEventLoopActivator activate(&loop);
        wxCommandEvent press(wxEVT_BUTTON, ID_UPDATE_FIRMWARE);
        press.SetEventObject(page.UpdateButton());
        page.UpdateButton()->ProcessWindowEvent(press);
        while (frame.Controller().Busy())
            loop.DispatchTimeout(20);
        if (window_output->handed_over.size() != size_t(data_messages) + 2) {
            std::fprintf(stderr, "the window's transfer did not complete: %zu messages\n",
                         window_output->handed_over.size());
            return 1;
        }
        Report("window", intervals[i], window_output->handed_over);

        TimedMidiOutput output(kMidiClientName);
        output.Open(0, instrument.JackPortName(), kMidiPortName);
        TransferSettings settings;
        settings.packet_size = 64;
        settings.interval_ms = intervals[i];
        PacedSender sender(frame.Loaded().Image(), settings, std::chrono::milliseconds(0));
        sender.AddPort(instrument.JackPortName(), output);
        NoWatcher quiet;
        StopRequest never;
        sender.Run(never, quiet);
        // A fall behind is said, as the window's box says it; the instrument judges the image.
        const DeliveryVerdict& verdict = sender.ports[0]->verdict;
        if (!verdict.Delivered()) {
            std::fprintf(stderr, "tarvin-send's transfer failed: %s\n", verdict.error.c_str());
            return 1;
        }
        if (verdict.delivery == Delivery::FELL_BEHIND)
            std::fprintf(stderr, "tarvin-send: %s\n", FellBehindText(verdict.fell_behind).c_str());
        Report("command", intervals[i], output.handed_over);
    }
    if (instrument.WaitExit(std::chrono::seconds(30)) != 0) {
        std::fprintf(stderr, "the instrument did not verify every transfer:\n%s",
                     instrument.Output().c_str());
        return 1;
    }
    std::printf("the instrument verified all 6 transfers\n");
    const std::vector<double> spans = ReceivedSpans(instrument.Output());
    if (spans.size() == 6) {
        std::printf("\nas received, header to trailer / nominal ((D + 2) x interval):\n%-8s", "driver");
        for (int interval : intervals)
            std::printf(" %10d ms", interval);
        for (int driver = 0; driver < 2; ++driver) {
            std::printf("\n%-8s", driver == 0 ? "window" : "command");
            for (int i = 0; i < 3; ++i)
                std::printf(" %13.5f",
                            spans[size_t(2 * i + driver)] / (double(data_messages + 2) * intervals[i]));
        }
        std::printf("\n");
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
