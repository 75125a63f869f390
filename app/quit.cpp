// How the window ends: Exit, the window manager's close, and the window taken away from outside.
#include "app/TarvinFrame.h"

void TarvinFrame::OnExit(wxCommandEvent&)
{
    if (!quit_.MayQuit())
        return;
    controller_.AbandonTransfer();
    EndProgram();
}

void TarvinFrame::OnClose(wxCloseEvent& event)
{
    if (event.CanVeto() && !quit_.MayQuit()) {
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

void TarvinFrame::EndProgram()
{
    if (!gone_)
        Destroy();
    wxTheApp->ExitMainLoop();
}
