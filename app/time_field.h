#pragma once

#include <chrono>

#include <wx/string.h>

struct Firmware;
struct TransferStep;
class TransferController;
class wxStatusBar;

// Status field 1, the time: before a transfer how long an update of the loaded image takes at
// the chosen settings, during it the countdown, after it how long it took or where it stopped.
// Field 0 keeps its own texts. Lives on the window's thread and draws on the window's status
// bar; the bar and the controller outlive it.
class TimeField
{
public:
    // Makes room in the bar for the widest estimate and for "No firmware loaded".
    TimeField(wxStatusBar& bar, const TransferController& transfer);

    // The estimate for image; kept while a transfer and its pause run: their progress has the
    // field then.
    void ShowEstimate(const Firmware& image);
    // A sent or waited step of the running transfer: what is sent and the time left. The
    // field only grows during a transfer, so the countdown does not move the border each second.
    void ShowProgress(const TransferStep& step);
    // Where the transfer stopped short of the end.
    void ShowStopped(const TransferStep& step);
    // From the press to the outcome shown, the pause included: what the user waited for.
    void ShowTook();
    // The field's width while it shows `text`: never narrower than for the widest estimate.
    int Width(const wxString& text) const;

private:
    // Sets the field, widened to fit it (and `widest`).
    void SetText(const wxString& text, const wxString& widest = wxString());

    wxStatusBar& bar_;
    const TransferController& transfer_;
    // The running transfer's header left then.
    std::chrono::steady_clock::time_point started_;
    int width_ = 0;
};

// The widest estimate the status bar's time field makes room for, in the user's language.
wxString LongestEstimate();
