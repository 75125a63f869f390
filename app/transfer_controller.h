#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/event.h>
#include <wx/timer.h>

#include "firmware/Firmware.h"
#include "midi/bounded_work.h"
#include "ports/port_match.h"
#include "transfer/delivery.h"
#include "transfer/transfer.h"

class LoadedImage;
class MidiOutput;

// What the MIDI service listed.
struct PortListing
{
    // Port names as the MIDI library listed them, in its order: bytes of other programs, most
    // often UTF-8. After a failure, those listed before it.
    std::vector<std::string> names;
    // The library's words when the listing failed; empty when it did not.
    std::string failure;
    PortNumbering numbering = PortNumbering::none;
    // The listing met its service (on JACK, a server that runs).
    bool service_found = false;
};

// How a transfer ended once its completion pause was over: the core's verdict on its last step.
struct TransferEnd
{
    DeliveryVerdict verdict;
    TransferStep ending;
};

// What the window shows of what the controller does. Every call comes on the window's thread,
// from the controller's timers, its listing's queued answer or a call into the controller.
class TransferView
{
public:
    // A step that means something (never TransferOutcome::STEP_NONE); `starting`: the
    // press's own step, whose port was just opened; else a tick's.
    virtual void ShowStep(const TransferStep& step, bool starting) = 0;
    // The completion pause after a finished transfer is over.
    virtual void ShowEnd(const TransferEnd& end) = 0;
    // The first listing is in; the controller has taken its output.
    virtual void ShowListed(const PortListing& listing) = 0;
    // The MIDI service has not answered the first listing in its time; a late answer still
    // comes to ShowListed.
    virtual void ShowListingSlow() = 0;

protected:
    ~TransferView() = default;
};

// One transfer at a time in the window: the MIDI output, the engine that sends the image
// loaded now through it, the pacing and completion-pause timers, and the thread that makes
// the output and lists its ports. The frame draws the widgets from what it reports to its
// view. Everything here runs on the window's thread, apart from what the threads of a
// listing and of a port's open are said below to run.
class TransferController : public wxEvtHandler
{
public:
    // Sends what `loaded` holds when a transfer starts; both outlive the controller.
    TransferController(TransferView& view, const LoadedImage& loaded, int completion_pause_seconds);
    // Lets a listing under way go and ends a running transfer (ReleaseOutput).
    ~TransferController() override;
    TransferController(const TransferController&) = delete;
    TransferController& operator=(const TransferController&) = delete;

    // The settings the Timing menu chooses; a running transfer takes them as the engine says.
    const TransferSettings& Settings() const { return engine_.settings; }
    void SetPacketSize(int bytes) { engine_.settings.packet_size = bytes; }
    void SetInterval(int ms) { engine_.settings.interval_ms = ms; }
    int CompletionPauseSeconds() const { return engine_.completion_pause_seconds; }
    void SetCompletionPause(int seconds) { engine_.completion_pause_seconds = seconds; }

    // The ports.
    // Makes the output and lists its ports on a thread of their own: on JACK it costs most of a
    // start-up. The answer comes to the view's ShowListed, or ShowListingSlow first.
    void ListDevices();
    // The service has answered the first listing and its answer went to the view.
    bool PortsListed() const { return ports_listed_; }
    // Lists the ports again through the output, made anew when there is none; waits for the
    // service as long as it may take (nothing while a transfer runs: it keeps its port). None
    // when the service did not answer in time; the output stays with the listing then and
    // the next rescan makes another.
    std::optional<PortListing> Rescan();
    bool HasOutput() const { return midi_ != nullptr; }
    // The output's back end (MidiOutput::BackEndName); empty without one.
    std::string BackEndName() const;
    // The output's service runs yet does not answer now (MidiOutput::ServiceStopped).
    bool ServiceStopped() const;
    // Sends through `output` from now on, in place of the one listed (a bench's output that
    // notes when each message is handed over). Not while Busy; the ports must be listed.
    void UseOutput(std::unique_ptr<MidiOutput> output);
    // Whether the output has a port open: while a transfer sends, and not after.
    bool PortOpen() const;

    // The transfer.
    // Opens the port the user chose (index and name as listed; -1 and empty for none) and
    // starts sending the image loaded now. False, with the output's words in `error`, when
    // the port could not be opened (without, when there is no output or Busy); else the steps
    // go to the view. An open the service does not answer within kServiceAnswerBound keeps
    // the output, and the next rescan makes another.
    bool Start(int port_index, const std::string& port_name, std::string& error);
    // The user's cancel: true when it ends the transfer aborted (TransferEngine::Cancel).
    bool Cancel() { return engine_.Cancel(); }
    // From the start of a transfer until its outcome is shown, the completion pause included.
    bool Busy() const;
    TransferState State() const { return engine_.state(); }
    bool Updating() const { return engine_.updating(); }
    // FirmwareEvent::EVENT_START (with an output) or EVENT_TICK to the engine, and what it did to the
    // view. A start holds the image loaded then until the transfer is over.
    void ProcessFirmwareEvent(FirmwareEvent event);
    // The pacing timer: whether a tick is armed, and for how many milliseconds it was armed.
    bool TickArmed() const { return timer_.IsRunning(); }
    int TickArmedMs() const { return timer_.GetInterval(); }
    // Ticks now, as an armed tick would when it comes.
    void TickNow() { timer_.Notify(); }
    // The completion pause runs.
    bool Pausing() const { return pause_timer_.IsRunning(); }

    // The program ends with the window: a listing under way has a moment to end, a running
    // transfer goes no further (no trailer, port closed, no tick) and the output goes now.
    void ReleaseOutput();
    // Ends a running transfer for good: no trailer, port closed, no further tick.
    void AbandonTransfer();

private:
    void OnTimer(wxTimerEvent& event);
    void OnCompletionPause(wxTimerEvent& event);
    void EndCompletionPause();
    void Report(const TransferStep& step, bool starting);
    // Runs on the window's thread, queued by the listing's thread as it finishes.
    void ListedDevices();
    void OnListingSlow(wxTimerEvent& event);
    // Gives a listing under way a moment to end, then lets it go; what it made and nobody
    // took goes with it.
    void StopListing();

    // What a listing found: the output it listed through and the names.
    struct Listing
    {
        std::unique_ptr<MidiOutput> midi;
        PortListing ports;
    };
    // Lists the ports through `output`, made first when there is none; the output comes back
    // in what it found. Runs on a listing's thread and touches nothing of the controller's.
    static Listing ListPortsThrough(std::unique_ptr<MidiOutput> output);

    TransferView& view_;
    const LoadedImage& loaded_;
    TransferEngine engine_;
    // Null until the ports are listed, and when no back end could be made.
    std::unique_ptr<MidiOutput> midi_;
    // The image the running transfer sends, the engine's for as long as it runs.
    std::shared_ptr<const Firmware> sending_;
    // The step that completed the transfer, judged once the completion pause is over.
    TransferStep finished_;

    // Paces the steps: one-shot, armed for each step's deadline.
    wxTimer timer_;
    // Runs out the completion pause; the transfer is Busy meanwhile.
    wxTimer pause_timer_;
    // Runs out the MIDI service's time to answer the first listing.
    wxTimer listing_timer_;
    // The first listing, from ListDevices until its answer is taken or let go: a stopped JACK
    // server keeps it waiting in its client's open for good. Its thread only queues
    // ListedDevices to this handler, never once it has been let go.
    std::unique_ptr<BoundedWork<Listing>> lister_;
    bool ports_listed_ = false;
};
