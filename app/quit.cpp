#include "app/TarvinFrame.h"

#include "transfer/transfer.h"

#include <wx/generic/msgdlgg.h>

void TarvinFrame::OnExit(wxCommandEvent&)
{
    if (!MayQuit())
        return;
    controller_.AbandonTransfer();
    EndProgram();
}

void TarvinFrame::OnClose(wxCloseEvent& event)
{
    if (event.CanVeto() && !MayQuit()) {
        event.Veto();
        return;
    }
    controller_.AbandonTransfer();
    EndProgram();
}

// Nothing is left to show a transfer's outcome or to cancel it with.
void TarvinFrame::FrameGone()
{
    controller_.AbandonTransfer();
    gone_ = true;
    wxTheApp->ExitMainLoop();
}

bool TarvinFrame::MayQuit()
{
    // Once the trailer has left, the instrument has all it needs.
    const TransferState state = controller_.State();
    if (state != TransferState::STATE_DATA && state != TransferState::STATE_TRAILER)
        return true;
    // The toolkit's own dialog rather than the platform's, which cannot be ended from here:
    // the transfer goes on while it asks, and its end closes the question. It wraps no text.
    wxGenericMessageDialog ask(
        this,
        _("An update is running. Quit and leave the instrument without complete firmware?\n"
          "It stays in its bootloader and you can send again."),
        _("Tarvin Firmware Updater"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
    ask.SetYesNoLabels(_("Quit"), _("Keep updating"));
    quit_question = &ask;
    const int answer = ask.ShowModal();
    quit_question = nullptr;
    return answer == wxID_YES;
}

void TarvinFrame::CloseQuitQuestion()
{
    // Once the trailer has left, or the transfer has stopped, the question no longer holds.
    // It goes unanswered: the program stays, showing the outcome, and Exit asks nothing now.
    const TransferState state = controller_.State();
    if (quit_question && state != TransferState::STATE_DATA && state != TransferState::STATE_TRAILER)
        quit_question->EndModal(wxID_CANCEL);
}

void TarvinFrame::EndProgram()
{
    if (!gone_)
        Destroy();
    wxTheApp->ExitMainLoop();
}
