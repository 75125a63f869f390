// Sends the largest image through JACK to the emulated instrument at each interval and
// prints how closely the pacing follows the timer, measured where the messages arrive.
//   transfer_bench [--short] [RATE PERIOD]   (192000 and 256 by default)
// --short sends 16 data messages (the largest image takes 240) and measures the idle process
// for 1 s, not 10: seconds instead of minutes, for a CI log.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <wx/evtloop.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/wx.h>

#include "app/TarvinLoader.h"
#include "app/ids.h"
#include "bench/window_bench.h"
#include "firmware/Firmware.h"
#include "tests/support/files.h"
#include "tests/support/hex_text.h"
#include "tests/support/instrument_process.h"
#include "tests/support/jack_server.h"
#include "tests/support/updater_window_page.h"
#include "tests/support/xvfb_server.h"
#include "transfer/packet.h"
#include "transfer/transfer.h"

wxIMPLEMENT_APP_NO_MAIN(TarvinLoader);

namespace {

// A box means the run failed; say what it said instead of waiting for a click.
class BoxReporter : public wxModalDialogHook
{
public:
    int Enter(wxDialog* dialog) override
    {
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog))
            fprintf(stderr, "%s: %s\n", box->GetTitle().utf8_str().data(),
                    box->GetMessage().utf8_str().data());
        failed = true;
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
    bool failed = false;
};

} // namespace

static double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

static double Percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, size_t(p * (values.size() - 1) + 0.5));
    return values[at];
}

static std::string Image(const TempDir& dir, bool largest)
{
    std::vector<unsigned char> bytes(largest ? 0xFCFD - 0x1000 + 1 : 16 * MAX_PACKET_DATA_SIZE);
    for (size_t k = 0; k < bytes.size(); ++k)
        bytes[k] = static_cast<unsigned char>((0x1000 + k) * 13);
    const std::string path = dir.File("image.hex");
    std::ofstream(path) << HexFileText("", bytes);
    return path;
}

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::string(argv[1]) == "--short";
    if (quick) {
        --argc;
        ++argv;
    }
    // By default a short period that still holds a whole 521-byte message (about 4 bytes
    // per frame); a machine whose timer cannot keep such a period loses messages in xruns.
    const std::string rate = argc > 2 ? argv[1] : "192000";
    const std::string period = argc > 2 ? argv[2] : "256";
    const auto idle_time = std::chrono::seconds(quick ? 1 : 10);
    XvfbServer display;
    JackServer jack;
    // JACK's usual mode, as on a musician's machine: a late client loses its output.
    if (!jack.Start({"-r", rate, "-p", period}, std::chrono::seconds(10), JackServer::LateClients::Drop)) {
        fprintf(stderr, "cannot start jackd\n");
        return 1;
    }
    TempDir dir;
    const std::string gaps_path = dir.File("gaps.txt");
    const int intervals[] = {150, 250, 500};
    InstrumentProcess instrument;
    if (!instrument.Start({"--transfers", "3", "--gaps", gaps_path, "--timeout", "60"})) {
        fprintf(stderr, "cannot start the instrument\n");
        return 1;
    }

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
        fprintf(stderr, "the window did not list its MIDI ports\n");
        return 1;
    }
    frame.LoadFirmwareFile(wxString::FromUTF8(Image(dir, !quick)));
    const int length = frame.Loaded().Image().length;
    const int packet_size = frame.Controller().Settings().packet_size;
    const int data_messages = (length + packet_size - 1) / packet_size;

    // What the process costs with no transfer running (the toolkit, the MIDI library's
    // JACK client), as a reference for the transfers' figures.
    double idle_cpu_percent = 0;
    {
        wxEventLoop loop;
        wxEventLoopActivator activate(&loop);
        const double before = CpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < idle_time)
            loop.DispatchTimeout(50);
        idle_cpu_percent = 100.0 * (CpuSeconds() - before) / double(idle_time.count());
    }

    std::vector<double> cpu;
    for (int i = 0; i < 3; ++i) {
        wxCommandEvent choose(wxEVT_MENU, ID_INTERVAL_FIRST + i);
        choose.SetEventObject(&frame);
        frame.ProcessWindowEvent(choose);
        wxEventLoop loop;
        wxEventLoopActivator activate(&loop);
        const double before = CpuSeconds();
        wxCommandEvent press(wxEVT_BUTTON, ID_UPDATE_FIRMWARE);
        press.SetEventObject(page.UpdateButton());
        page.UpdateButton()->ProcessWindowEvent(press);
        while (frame.Controller().State() != TransferState::STATE_IDLE)
            loop.DispatchTimeout(50);
        cpu.push_back(CpuSeconds() - before);
        if (boxes.failed) {
            fprintf(stderr, "instrument:\n%s", instrument.Output().c_str());
            return 1;
        }
    }
    if (instrument.WaitExit(std::chrono::seconds(30)) != 0) {
        fprintf(stderr, "the instrument did not verify every transfer:\n%s", instrument.Output().c_str());
        return 1;
    }

    std::vector<double> gaps;
    std::ifstream gaps_file(gaps_path);
    for (double gap; gaps_file >> gap;)
        gaps.push_back(gap);
    std::vector<double> spans;
    std::istringstream output(instrument.Output());
    for (std::string line; std::getline(output, line);)
        if (line.rfind("info: header to trailer ", 0) == 0)
            spans.push_back(std::stod(line.substr(24)));

    printf("%s: %d bytes in %d data messages of %d bytes; JACK period %s frames at %s Hz\n",
           quick ? "small image" : "largest image", length, data_messages, packet_size, period.c_str(),
           rate.c_str());
    printf("%-9s %16s %16s %20s %18s\n", "interval", "median over ms", "p95 over ms", "total / nominal",
           "CPU % of a core");
    for (int i = 0; i < 3; ++i) {
        const int interval = intervals[i];
        // The gap from the header to the first data message counts as a data gap too.
        std::vector<double> over;
        for (int k = 0; k < data_messages; ++k)
            over.push_back(gaps[size_t(i) * data_messages + k] - interval);
        const double nominal = double(data_messages + 2) * interval;
        printf("%-9d %16.3f %16.3f %20.5f %18.3f\n", interval, Percentile(over, 0.5), Percentile(over, 0.95),
               spans[i] / nominal, 100.0 * cpu[i] / (spans[i] / 1000.0));
    }
    printf("idle, no transfer: CPU %.3f %% of a core\n", idle_cpu_percent);
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
