// Status field 1 while a transfer runs and once it is over; field 0 keeps its own texts.
#include "app/TarvinFrame.h"

#include <algorithm>

#include "transfer/pacing.h"
#include "transfer/progress.h"

using std::chrono::steady_clock;

void TarvinFrame::ShowProgress(const TransferStep& step)
{
    if (step.outcome != TransferOutcome::STEP_SENT && step.outcome != TransferOutcome::STEP_WAITED)
        return;
    const int interval_ms = controller_.Settings().interval_ms;
    const int pause_ms = controller_.CompletionPauseSeconds() * 1000;
    wxString widest;
    if (step.command == Command::CMD_HEADER) {
        transfer_started = steady_clock::now();
        // As wide as the first time left, with the last message's number.
        widest = wxString::FromUTF8(
            MessageProgressText(step.messages, step.messages, TimeLeftMs(step, interval_ms, pause_ms)));
        time_field_width = 0;
    }
    SetTimeField(wxString::FromUTF8(ProgressText(step, interval_ms, pause_ms)), widest);
}

void TarvinFrame::ShowStopped(const TransferStep& step)
{
    SetTimeField(wxString::FromUTF8(StoppedText(step.message, step.messages)));
}

void TarvinFrame::ShowTook()
{
    // From the press to the outcome shown, the pause included: what the user waited for.
    const long long took_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(steady_clock::now() - transfer_started).count();
    SetTimeField(wxString::FromUTF8(TookText(took_ms)));
}

void TarvinFrame::SetTimeField(const wxString& text, const wxString& widest)
{
    wxStatusBar* bar = GetStatusBar();
    int width =
        std::max({bar->GetTextExtent(text).x, bar->GetTextExtent(widest).x,
                  bar->GetTextExtent(_("No firmware loaded")).x, bar->GetTextExtent(LongestEstimate()).x}) +
        20;
    if (controller_.Busy())
        width = std::max(width, time_field_width);
    if (width != time_field_width) {
        const int widths[] = {-1, width};
        bar->SetStatusWidths(2, widths);
        time_field_width = width;
    }
    bar->SetStatusText(text, 1);
}
