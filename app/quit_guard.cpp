#include "app/quit_guard.h"

#include "app/transfer_controller.h"
#include "transfer/transfer.h"

#include <wx/wx.h>

#include <wx/generic/msgdlgg.h>

namespace {

// Once the trailer has left, the instrument has all it needs.
bool CutShort(TransferState state)
{
    return state == TransferState::STATE_DATA || state == TransferState::STATE_TRAILER;
}

} // namespace

QuitGuard::QuitGuard(wxWindow& window, const TransferController& transfer)
    : window_(window), transfer_(transfer)
{}

bool QuitGuard::MayQuit()
{
    if (!CutShort(transfer_.State()))
        return true;
    // The toolkit's own dialog rather than the platform's, which cannot be ended from here:
    // the transfer goes on while it asks, and its end closes the question. It wraps no text.
    wxGenericMessageDialog ask(
        &window_,
        _("An update is running. Quit and leave the instrument without complete firmware?\n"
          "It stays in its bootloader and you can send again."),
        _("Tarvin Firmware Updater"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
    ask.SetYesNoLabels(_("Quit"), _("Keep updating"));
    question_ = &ask;
    const int answer = ask.ShowModal();
    question_ = nullptr;
    return answer == wxID_YES;
}

void QuitGuard::TransferMoved()
{
    if (question_ && !CutShort(transfer_.State()))
        question_->EndModal(wxID_CANCEL);
}
