#include "app/TarvinLoader.h"

#include "transfer/midi_output.h"
#include "transfer/transfer.h"

#include <wx/generic/msgdlgg.h>

void TarvinLoader::OnExit(wxCommandEvent&)
{
    if (!MayQuit())
        return;
    AbandonTransfer();
    EndProgram();
}

void TarvinLoader::OnClose(wxCloseEvent& event)
{
    if (event.CanVeto() && !MayQuit()) {
        event.Veto();
        return;
    }
    AbandonTransfer();
    EndProgram();
}

void TarvinLoader::OnFrameDestroyed(wxWindowDestroyEvent& event)
{
    event.Skip();
    if (event.GetEventObject() == main_frame)
        FrameGone();
}

// Nothing is left to show a transfer's outcome or to cancel it with.
void TarvinLoader::FrameGone()
{
    AbandonTransfer();
    main_frame = nullptr;
    ExitMainLoop();
}

bool TarvinLoader::MayQuit()
{
    // Once the trailer has left, the instrument has all it needs.
    if (transfer_state != STATE_DATA && transfer_state != STATE_TRAILER)
        return true;
    // The toolkit's own dialog rather than the platform's, which cannot be ended from here:
    // the transfer goes on while it asks, and its end closes the question. It wraps no text.
    wxGenericMessageDialog ask(
        main_frame,
        "An update is running. Quit and leave the instrument without complete firmware?\n"
        "It stays in its bootloader and you can send again.",
        "Tarvin Firmware Updater", wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
    ask.SetYesNoLabels("Quit", "Keep updating");
    quit_question = &ask;
    const int answer = ask.ShowModal();
    quit_question = nullptr;
    return answer == wxID_YES;
}

void TarvinLoader::CloseQuitQuestion()
{
    // Once the trailer has left, or the transfer has stopped, the question no longer holds.
    // It goes unanswered: the program stays, showing the outcome, and Exit asks nothing now.
    if (quit_question && transfer_state != STATE_DATA && transfer_state != STATE_TRAILER)
        quit_question->EndModal(wxID_CANCEL);
}

void TarvinLoader::AbandonTransfer()
{
    // Stopped first, so no tick sends anything after the port is closed.
    if (timer)
        timer->Stop();
    // Closes the port; with the timer stopped, no step follows.
    engine.Cancel();
}

void TarvinLoader::EndProgram()
{
    if (main_frame)
        main_frame->Destroy();
    ExitMainLoop();
}
