#include "app/TarvinLoader.h"

#include "transfer/midi_output.h"
#include "transfer/transfer.h"

#include <wx/msgdlg.h>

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
    wxMessageDialog ask(main_frame,
                        "An update is running. Quit and leave the instrument without complete firmware? "
                        "It stays in its bootloader and you can send again.",
                        "Tarvin Firmware Updater", wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
    ask.SetYesNoLabels("Quit", "Keep updating");
    return ask.ShowModal() == wxID_YES;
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
