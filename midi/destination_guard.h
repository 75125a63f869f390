#pragma once

#include <memory>
#include <string>

#include "transfer/transfer_error.h"

// What a MIDI output needs of its owner while a guard looks after its destination.
class GuardedOutput
{
public:
    // Makes a fresh library output in place of the current one (its service went away, or
    // stalled and went on again). Throws TransferError.
    virtual void RenewOutput() = 0;
    // Whether the library's port is open.
    virtual bool LibraryPortOpen() const = 0;

protected:
    ~GuardedOutput() = default;
};

// What the system can tell about a MIDI output's destination that the MIDI library does not:
// whether anything else sends to it (at the open, and at any moment up to the end of the
// watch), whether the service is stalled or gone, whether a port vanished, whether the
// service fell behind near our messages. Anything else sending to an instrument mid-update
// corrupts the image it receives. One guard per back end and system; this one, the plain
// guard, checks nothing and counts nothing, for back ends where the system offers no such
// view. A MidiOutput asks its guard at each of the steps below, in this order.
class DestinationGuard
{
public:
    virtual ~DestinationGuard() = default;

    // A fresh library output was made: watch its service from now, where that can be done.
    virtual void Attach() {}
    // Whether a MIDI service runs to list and open ports on; it may renew the output first.
    virtual bool MeetService() { return true; }
    // Whether the library's output can be closed and destroyed now; else it is kept for the
    // life of the process (closing would wait on a service that cannot answer).
    virtual bool CanRelease() const { return true; }
    // The library's port is closed; its output is destroyed once this returns.
    virtual void Released() {}
    // The service went away (a JACK server that died): its ports went with it, and nothing of
    // the library's that talks to it may be called again.
    virtual bool ServiceGone() const { return false; }
    // The service runs yet was seen not to answer (a stopped JACK server): anything asked of
    // it now waits for as long as it stays so.
    virtual bool ServiceStopped() const { return false; }

    // Before the output looks for the port to open. Throws TransferError when the service
    // cannot open one now.
    virtual void BeforeFind() {}
    // Before the library opens `name`. `ours_open`: our port is open to it already.
    // Throws TransferError when it must not be opened.
    virtual void BeforeOpen(const std::string& name, bool ours_open) { (void)name, (void)ours_open; }
    // The library could not open the port at `index`, saying `text`; throws a clearer
    // TransferError where the system can tell why, else returns and the library's words stand.
    virtual void OpenRefused(int index, const std::string& name, const std::string& text)
    {
        (void)index, (void)name, (void)text;
    }
    // The library opened `name`. Throws TransferError when we are not its one source; the
    // output then closes the port.
    virtual void Opened(const std::string& name) { (void)name; }

    // Before each message. Throws TransferError when it cannot reach the destination, or not
    // from us alone.
    virtual void BeforeSend() {}
    // Whether BeforeSend already makes sure the destination is there, so that the output
    // need not list the library's ports before every message (a cost paid in each gap).
    virtual bool WatchesDestination() const { return false; }
    // The library took a message.
    virtual void HandedOver() {}
    // Before the library closes the port. Throws TransferError when it must not be closed
    // (the service would keep the close waiting), or when the service lost what it had.
    virtual void BeforeClose() {}
    // The port was left open to a stalled service: it counts as closed, and closing it is
    // not tried.
    virtual bool Stalled() const { return false; }

    // Of the messages handed over since the open, how many are known never to have reached
    // the service.
    virtual int NotTaken() const { return 0; }
    // After a completed transfer: throws TransferError when another source reached the
    // destination since the open, however briefly; else how many times the service fell
    // behind near one of our messages.
    virtual int EndWatch() { return 0; }
};

// The guards each system offers; each is built only where its system is.
// JACK: the server's own reports of connections, xruns and cycles, through a client of ours.
std::unique_ptr<DestinationGuard> MakeJackGuard(GuardedOutput& output);
// ALSA sequencer: the destination's subscriber list.
std::unique_ptr<DestinationGuard> MakeAlsaGuard();
// Windows multimedia: a port another program holds is refused at the open.
std::unique_ptr<DestinationGuard> MakeWinMmGuard();
