/*
 * Keeps the status bar's time field in step with the transfer: the estimate, the countdown, then
 * the stopping point or the time taken. Every text goes through SetText, which sizes the field
 * before writing. A header step restarts both the clock and the width floor, so it has to be shown
 * before later progress or ShowTook.
 */
#include "app/time_field.h"

#include "app/transfer_controller.h"
#include "firmware/Firmware.h"
#include "transfer/pacing.h"
#include "transfer/progress.h"

#include <algorithm>

#include <wx/intl.h>
#include <wx/statusbr.h>

using std::chrono::steady_clock;

TimeField::TimeField(wxStatusBar& bar, const TransferController& transfer) : bar_(bar), transfer_(transfer)
{
    const int widths[] = {-1, Width(wxString())};
    bar_.SetStatusWidths(2, widths);
}

int TimeField::Width(const wxString& text) const
{
    // An empty text gives the minimum itself, which is why SetText's default for widest adds
    // nothing.
    return std::max({bar_.GetTextExtent(text).x, bar_.GetTextExtent(_("No firmware loaded")).x,
                     bar_.GetTextExtent(LongestEstimate()).x}) +
           bar_.FromDIP(20);
}

void TimeField::ShowEstimate(const Firmware& image)
{
    if (transfer_.Busy())
        return;
    const TransferSettings& settings = transfer_.Settings();
    const wxString text =
        !image.empty() ? wxString::FromUTF8(
                             EstimateText(SendingMs(image.length, settings.packet_size, settings.interval_ms),
                                          transfer_.CompletionPauseSeconds()))
                       : _("No firmware loaded");
    SetText(text);
}

void TimeField::ShowProgress(const TransferStep& step)
{
    if (step.outcome != TransferOutcome::STEP_SENT && step.outcome != TransferOutcome::STEP_WAITED)
        return;
    const int interval_ms = transfer_.Settings().interval_ms;
    const int pause_ms = transfer_.CompletionPauseSeconds() * 1000;
    wxString widest;
    if (step.command == Command::CMD_HEADER) {
        started_ = steady_clock::now();
        // As wide as the first time left, with the last message's number.
        widest = wxString::FromUTF8(
            MessageProgressText(step.messages, step.messages, TimeLeftMs(step, interval_ms, pause_ms)));
        // Drops the previous transfer's width, which SetText would otherwise keep as the floor
        // while the controller is busy.
        width_ = 0;
    }
    SetText(wxString::FromUTF8(ProgressText(step, interval_ms, pause_ms)), widest);
}

void TimeField::ShowStopped(const TransferStep& step)
{
    SetText(wxString::FromUTF8(StoppedText(step.message, step.messages)));
}

void TimeField::ShowTook()
{
    const long long took_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(steady_clock::now() - started_).count();
    SetText(wxString::FromUTF8(TookText(took_ms)));
}

void TimeField::SetText(const wxString& text, const wxString& widest)
{
    int width = std::max(Width(text), Width(widest));
    // While busy, width_ is the floor: after 140 pixels a text needing 130 keeps 140, and once
    // idle the field may shrink to 130.
    if (transfer_.Busy())
        width = std::max(width, width_);
    if (width != width_) {
        const int widths[] = {-1, width};
        bar_.SetStatusWidths(2, widths);
        width_ = width;
    }
    bar_.SetStatusText(text, 1);
}

wxString LongestEstimate()
{
    // The longest duration allowed for is 99 minutes 59 seconds: 5,999 s, passed as 5,999,000 ms.
    return wxString::FromUTF8(DurationText((99 * 60 + 59) * 1000));
}
