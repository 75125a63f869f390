#pragma once

class TransferController;
class wxDialog;
class wxWindow;

// What a quit does to a running transfer: until its trailer has left it asks first, and the
// question goes by itself once it no longer holds. Lives on the window's thread; the window
// and the controller outlive it.
class QuitGuard
{
public:
    QuitGuard(wxWindow& window, const TransferController& transfer);

    // Asks before a quit would cut a transfer short; true when the program may end. The
    // transfer goes on while it asks.
    bool MayQuit();
    // The transfer has moved on: once its trailer has left, or it has stopped, the question
    // is closed unanswered. The program stays, showing the outcome, and a quit asks nothing now.
    void TransferMoved();

private:
    wxWindow& window_;
    const TransferController& transfer_;
    // While MayQuit asks.
    wxDialog* question_ = nullptr;
};
