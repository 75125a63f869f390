// The window's side of a transfer: the Update command, the pacing timer, the controls'
// busy and idle forms, the status line, the gauge and the completion pause.
#include "app/TarvinFrame.h"

#include "firmware/Firmware.h"
#include "firmware/load_status.h"
#include "transfer/display_name.h"
#include "transfer/midi_names.h"
#include "transfer/midi_output.h"
#include "transfer/progress.h"

#include <algorithm>
#include <chrono>
#include <thread>

static const char* const open_caption = N_("Could not open MIDI output device");
static const char* const send_caption = N_("Could not send to MIDI output device");

bool TarvinFrame::Busy() const
{
    return transfer_state != TransferState::STATE_IDLE || pause_timer->IsRunning();
}

void TarvinFrame::OnUpdateFirmware(wxCommandEvent&)
{
    progress_gauge->SetRange(firmware->length);
    if (Busy()) {
        // Once the trailer has left, a press changes nothing: the transfer completes.
        if (engine.Cancel())
            progress_gauge->SetValue(0);
        return;
    }
    if (!ports_listed_) {
        if (!update_waiting_ && !gone_)
            status_before_wait_ = GetStatusBar()->GetStatusText(0);
        update_waiting_ = true;
        SetStatus(wxGetTranslation(wxString::FromUTF8(N_("Waiting for the MIDI ports\u2026"))));
        return;
    }
    if (!midi) {
        wxMessageBox(_("No MIDI output is available."), wxGetTranslation(open_caption), wxICON_ERROR);
        return;
    }
    // Ports are listed but the window took none of them by itself. (With none listed at all,
    // the output says so when asked to open none.)
    if (device_index < 0 && !device_names.empty()) {
        wxMessageBox(_("No MIDI port is chosen: the ports listed are loopbacks or software synthesizers, "
                       "not the instrument.\nChoose the instrument's port in the Device menu."),
                     _("Choose the instrument's port"), wxICON_INFORMATION);
        return;
    }
    // Asked at the last moment, as the press is taken: a file that may be incomplete
    // goes out only on an explicit yes.
    if (!SendDoubtfulImage()) {
        SetStatus(_("Nothing was sent."));
        return;
    }
    const std::string name = device_index >= 0 && size_t(device_index) < device_names.size()
                                 ? device_names[device_index]
                                 : std::string();
    try {
        midi->Open(device_index, name, kMidiPortName);
    } catch (TransferError& error) {
        wxMessageBox(wxString::FromUTF8(ValidUtf8(error.what())), wxGetTranslation(open_caption),
                     wxICON_ERROR);
        return;
    }
    ProcessFirmwareEvent(FirmwareEvent::EVENT_START);
}

// The toolkit's timers count whole milliseconds and fire up to one late, which would add
// to every gap: the timer is armed for the whole milliseconds to the engine's deadline, and
// the tick waits out the fraction left, never more than that one millisecond. A tick
// forced sooner (Notify) goes on at once, as it always has.
static const std::chrono::milliseconds timer_grain(1);

static int WholeMsUntil(std::chrono::steady_clock::time_point due)
{
    const auto left = due - std::chrono::steady_clock::now();
    return int(std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(left).count()));
}

void TarvinFrame::OnTimer(wxTimerEvent&)
{
    timer->Stop();
    const auto due = engine.due();
    if (transfer_state != TransferState::STATE_IDLE && due - std::chrono::steady_clock::now() <= timer_grain)
        std::this_thread::sleep_until(due);
    ProcessFirmwareEvent(FirmwareEvent::EVENT_TICK);
}

void TarvinFrame::ProcessFirmwareEvent(FirmwareEvent event)
{
    if (event == FirmwareEvent::EVENT_START && midi)
        ShowStep(engine.Start(*firmware, *midi), open_caption);
    else if (event == FirmwareEvent::EVENT_TICK)
        ShowStep(engine.Tick(), send_caption);
}

void TarvinFrame::ShowStep(const TransferStep& step, const char* caption)
{
    if (step.outcome == TransferOutcome::STEP_NONE)
        return;
    // Armed before the controls are redrawn: the deadline counts from the hand-over's end.
    if (step.next_delay_ms >= 0)
        timer->StartOnce(WholeMsUntil(step.due));
    else
        timer->Stop();
    CloseQuitQuestion();
    ShowProgress(step);
    switch (step.outcome) {
    case TransferOutcome::STEP_REFUSED:
        if (const char* text = LoadErrorText(load_error))
            SetStatus(wxGetTranslation(text));
        return;
    case TransferOutcome::STEP_SENT:
        if (step.command == Command::CMD_HEADER) {
            DisableControls();
            SetStatus(_("Downloading..."));
        } else if (step.command == Command::CMD_DATA) {
            progress_gauge->SetValue(step.bytes_sent);
        }
        return;
    case TransferOutcome::STEP_FINISHED:
        // The status keeps "Downloading..." and the controls their busy form until the
        // pause, counted from the close, is over; the window goes on meanwhile.
        completion_text = wxString::Format(_("Download complete, sent %d bytes"), int(step.length));
        if (engine.completion_pause_seconds > 0)
            pause_timer->StartOnce(engine.completion_pause_seconds * 1000);
        else
            EndCompletionPause();
        return;
    case TransferOutcome::STEP_CANCELLED:
        ShowStopped(step);
        SetStatus(_("Download aborted."));
        EnableControls();
        return;
    case TransferOutcome::STEP_FAILED:
        ShowStopped(step);
        SetStatus(_("Download aborted."));
        EnableControls();
        wxMessageBox(wxString::FromUTF8(ValidUtf8(step.error)), wxGetTranslation(caption), wxICON_ERROR);
        return;
    default:
        return;
    }
}

void TarvinFrame::OnCompletionPause(wxTimerEvent&)
{
    EndCompletionPause();
}

void TarvinFrame::EndCompletionPause()
{
    // Whatever came to the destination up to now, however briefly, spoils the update.
    int fell_behind = 0;
    try {
        if (midi)
            fell_behind = midi->EndWatch();
    } catch (TransferError& error) {
        SetStatus(_("Download aborted."));
        SetTimeField(wxString::FromUTF8(StoppedText(transfer_messages, transfer_messages)));
        EnableControls();
        wxMessageBox(wxString::FromUTF8(ValidUtf8(error.what())), wxGetTranslation(send_caption),
                     wxICON_ERROR);
        return;
    }
    SetStatus(completion_text);
    ShowTook();
    EnableControls();
    if (fell_behind > 0)
        wxMessageBox(wxString::FromUTF8(FellBehindText(fell_behind)), _("The MIDI service fell behind"),
                     wxICON_WARNING);
}

void TarvinFrame::DisableControls()
{
    exit_button->Enable(false);
    update_button->SetLabel(_("Cancel updating"));
    // The image must stay as it is from header to trailer.
    file_menu->Enable(wxID_OPEN, false);
}

void TarvinFrame::EnableControls()
{
    exit_button->Enable(true);
    update_button->SetLabel(_("Update Firmware"));
    file_menu->Enable(wxID_OPEN, true);
}
