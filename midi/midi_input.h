#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "transfer/interface_check.h"

class RtMidiIn;

// The input ports' names (UTF-8) on the back end `back_end` names, in the library's order,
// without an input of the library's: on JACK it would join the server's cycles. None on
// JACK when no server runs. Throws TransferError.
std::vector<std::string> ListInputPorts(const std::string& client_name, const std::string& back_end);

// One MIDI input port, for the interface check: what comes back through a cable from an
// interface's Out to its In. System Exclusive messages are kept, and the library's buffers
// hold the longest message an update has. Every failure leaves as a TransferError.
class MidiInput : public CheckInput
{
public:
    // On the back end `back_end` names (MidiOutput::BackEndName), so that the ports are the
    // output's service's. Throws TransferError when it cannot be made.
    MidiInput(const std::string& client_name, const std::string& back_end);
    // Closes the port; the library's thread is done with this object once it returns.
    ~MidiInput() override;
    MidiInput(const MidiInput&) = delete;
    MidiInput& operator=(const MidiInput&) = delete;

    // The input ports' names (UTF-8), in the library's order. Throws TransferError.
    std::vector<std::string> ListPorts();
    // Opens the port called `name`, wherever it is listed now. Throws TransferError when it is
    // gone or cannot be opened.
    void Open(const std::string& name, const std::string& port_name);
    void Close();

    std::vector<CheckArrival> Take() override;

private:
    // On the library's thread: touches `mutex_` and `arrived_` alone (its error callback, which
    // may come on that thread too, `mutex_` and `error_`).
    static void OnMessage(double delta, std::vector<unsigned char>* message, void* self);
    void ThrowIfReported();

    std::unique_ptr<RtMidiIn> in_;
    std::mutex mutex_;
    std::vector<CheckArrival> arrived_;
    // What the library reported since the last call; under `mutex_`.
    std::string error_;
};
