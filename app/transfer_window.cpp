// The window's side of a transfer: the Update command, the controls' busy and idle forms,
// the status line and the gauge, as the controller reports the steps and the end.
#include "app/TarvinFrame.h"

#include "app/loaded_file_line.h"
#include "app/time_field.h"
#include "firmware/Firmware.h"
#include "firmware/load_status.h"
#include "transfer/delivery.h"
#include "text/display_name.h"
#include "ports/midi_names.h"
#include "midi/midi_output.h"
#include "transfer/pacing.h"
#include "transfer/progress.h"
#include "transfer/settings_choices.h"

namespace {

const char* const open_caption = N_("Could not open MIDI output device");
const char* const send_caption = N_("Could not send to MIDI output device");

wxString WaitingText()
{
    return wxGetTranslation(wxString::FromUTF8(N_("Waiting for the MIDI ports\u2026")));
}

// The status line's and the button's texts, made where they are said last.
wxString NothingSentText();
wxString DownloadingText();
wxString CompleteText(long length);
wxString UnconfirmedStatusText();
wxString AbortedText();
wxString CancelLabel();
wxString UpdateLabel();

} // namespace

std::vector<wxString> TarvinFrame::UpdateButtonLabels()
{
    return {UpdateLabel(), CancelLabel()};
}

std::vector<TarvinFrame::StatusTexts> TarvinFrame::TransferStatusTexts() const
{
    // The most messages and the longest wait: the largest image in the smallest packets,
    // at the longest interval.
    const int messages = int(TransferMessageCount(FIRMWARE_MAX_LENGTH, kPacketSizeChoices[0].value));
    const long long longest_ms = (messages + 2) * (long long)(kIntervalChoices[kChoiceCount - 1].value) +
                                 controller_.CompletionPauseSeconds() * 1000LL;
    const wxString stopped = wxString::FromUTF8(StoppedText(messages, messages));
    std::vector<StatusTexts> texts = {
        {NothingSentText(), ""},
        {WaitingText(), ""},
        {DownloadingText(), wxString::FromUTF8(MessageProgressText(messages, messages, longest_ms))},
        {CompleteText(FIRMWARE_MAX_LENGTH), wxString::FromUTF8(TookText(longest_ms))},
        {AbortedText(), stopped},
        {UnconfirmedStatusText(), stopped},
    };
    for (int code = int(LoadError::LOAD_CANT_OPEN); code <= int(LoadError::LOAD_NOT_HEX); ++code)
        if (const char* text = LoadErrorText(LoadError(code)))
            texts.push_back({wxGetTranslation(text), ""});
    return texts;
}

void TarvinFrame::OnUpdateFirmware(wxCommandEvent&)
{
    progress_gauge->SetRange(loaded_.Image().length);
    if (controller_.Busy()) {
        // Once the trailer has left, a press changes nothing: the transfer completes.
        if (controller_.Cancel())
            progress_gauge->SetValue(0);
        return;
    }
    if (!controller_.PortsListed()) {
        if (!update_waiting_ && !gone_)
            status_before_wait_ = GetStatusBar()->GetStatusText(0);
        update_waiting_ = true;
        SetStatus(WaitingText());
        return;
    }
    if (!controller_.HasOutput()) {
        wxMessageBox(_("No MIDI output is available."), wxGetTranslation(open_caption), wxICON_ERROR);
        return;
    }
    // Ports are listed but the window took none of them by itself. (With none listed at all,
    // the output says so when asked to open none.)
    if (devices_->NoneChosen()) {
        wxMessageBox(_("No MIDI port is chosen: the ports listed are loopbacks or software synthesizers, "
                       "not the instrument.\nChoose the instrument's port in the Device menu."),
                     _("Choose the instrument's port"), wxICON_INFORMATION);
        return;
    }
    // Asked at the last moment, as the press is taken: a file that may be incomplete
    // goes out only on an explicit yes.
    if (!file_line_->MaySend()) {
        SetStatus(NothingSentText());
        return;
    }
    std::string error;
    if (!controller_.Start(devices_->Index(), devices_->ChosenName(), error))
        wxMessageBox(wxString::FromUTF8(DisplayText(error)), wxGetTranslation(open_caption), wxICON_ERROR);
}

void TarvinFrame::ShowStep(const TransferStep& step, bool starting)
{
    quit_.TransferMoved();
    time_->ShowProgress(step);
    switch (step.outcome) {
    case TransferOutcome::STEP_REFUSED:
        if (const char* text = LoadErrorText(loaded_.LoadErrorCode()))
            SetStatus(wxGetTranslation(text));
        return;
    case TransferOutcome::STEP_SENT:
        if (step.command == Command::CMD_HEADER) {
            DisableControls();
            SetStatus(DownloadingText());
        } else if (step.command == Command::CMD_DATA) {
            progress_gauge->SetValue(step.bytes_sent);
        }
        return;
    case TransferOutcome::STEP_FINISHED:
        // The status keeps "Downloading..." and the controls their busy form until the
        // controller's completion pause is over; then the controller hands its verdict to ShowEnd.
        return;
    case TransferOutcome::STEP_CANCELLED:
    case TransferOutcome::STEP_FAILED:
        ShowVerdict(JudgeDelivery(step, nullptr), step, starting ? open_caption : send_caption);
        return;
    default:
        return;
    }
}

void TarvinFrame::ShowEnd(const TransferEnd& end)
{
    ShowVerdict(end.verdict, end.ending, send_caption);
}

void TarvinFrame::ShowVerdict(const DeliveryVerdict& verdict, const TransferStep& ending, const char* caption)
{
    switch (verdict.delivery) {
    case Delivery::DELIVERED:
    case Delivery::FELL_BEHIND:
        SetOutcome(CompleteText(ending.length));
        time_->ShowTook();
        EnableControls();
        if (verdict.delivery == Delivery::FELL_BEHIND)
            wxMessageBox(wxString::FromUTF8(FellBehindText(verdict.fell_behind)),
                         _("The MIDI service fell behind"), wxICON_WARNING);
        return;
    case Delivery::UNCONFIRMED:
        // Neither complete nor aborted: the user is to look at the instrument.
        time_->ShowStopped(ending);
        SetOutcome(UnconfirmedStatusText());
        EnableControls();
        wxMessageBox(wxString::FromUTF8(DisplayText(UnconfirmedText(verdict.error))),
                     _("The update is not confirmed"), wxICON_WARNING);
        return;
    case Delivery::CANCELLED:
    case Delivery::FAILED:
        time_->ShowStopped(ending);
        SetOutcome(AbortedText());
        EnableControls();
        if (verdict.delivery == Delivery::FAILED)
            wxMessageBox(wxString::FromUTF8(DisplayText(verdict.error)), wxGetTranslation(caption),
                         wxICON_ERROR);
        return;
    }
}

void TarvinFrame::DisableControls()
{
    exit_button->Enable(false);
    update_button->SetLabel(CancelLabel());
    // The image must stay as it is from header to trailer.
    file_menu->Enable(wxID_OPEN, false);
}

void TarvinFrame::EnableControls()
{
    // What was heard during the transfer is shown now.
    if (ports_changed_)
        ports_timer_.StartOnce(kPortsSettleMs);
    exit_button->Enable(true);
    update_button->SetLabel(UpdateLabel());
    file_menu->Enable(wxID_OPEN, true);
}

namespace {

wxString NothingSentText()
{
    return _("Nothing was sent.");
}

wxString DownloadingText()
{
    return _("Downloading...");
}

wxString CompleteText(long length)
{
    return wxString::Format(_("Download complete, sent %d bytes"), int(length));
}

wxString UnconfirmedStatusText()
{
    return _("Download not confirmed: the MIDI service stopped responding.");
}

wxString AbortedText()
{
    return _("Download aborted.");
}

wxString CancelLabel()
{
    return _("&Cancel updating");
}

wxString UpdateLabel()
{
    return _("&Update Firmware");
}

} // namespace
