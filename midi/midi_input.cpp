/*
 * Receives MIDI through RtMidi and holds it until the caller collects it. The library's callbacks
 * fill two stores under one mutex: messages stamped with their arrival time, and the text of the
 * last failure. Calls on the caller's side empty them: Take hands over the messages, and
 * ThrowIfReported turns a stored failure into a TransferError. Once the error callback is set, a
 * failing library call returns normally, so the listing and opening code has to ask for the
 * failure afterwards.
 */
#include "midi/midi_input.h"

#include <RtMidi.h>

#include <utility>

#ifdef TARVIN_WITH_JACK
#include "midi/jack_ports.h"
#endif
#include "midi/library_messages.h"
#include "transfer/packet.h"
#include "transfer/transfer_error.h"
#include "text/translation.h"

MidiInput::MidiInput(const std::string& client_name, const std::string& back_end)
{
    RouteMidiLibraryMessages();
    // The library writes to standard error while it makes its objects, before any callback can hear it.
    LibraryStderrCapture capture;
    try {
        in_ = std::make_unique<RtMidiIn>(RtMidi::getCompiledApiByName(back_end), client_name);
    } catch (RtMidiError& error) {
        throw TransferError(TransferErrorKind::Service, error.getMessage());
    }
    in_->setErrorCallback(
        [](RtMidiError::Type type, const std::string& text, void* self) {
            MidiLibrarySaid(text);
            // A warning is passed on above but not stored, so it never makes a call fail.
            if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING)
                return;
            auto* input = static_cast<MidiInput*>(self);
            std::lock_guard<std::mutex> lock(input->mutex_);
            input->error_ = text;
        },
        this);
    // Windows' service hands System Exclusive over in buffers of this size: a message longer
    // than one arrives in pieces; several let one arrive while the last is handed on.
    in_->setBufferSize(2 * kLargestMessageBytes, 8);
    // Keeps System Exclusive; timing and active sensing messages are dropped.
    in_->ignoreTypes(false, true, true);
    in_->setCallback(&MidiInput::OnMessage, this);
}

std::vector<std::string> ListInputPorts(const std::string& client_name, const std::string& back_end)
{
#ifdef TARVIN_WITH_JACK
    if (RtMidi::getCompiledApiByName(back_end) == RtMidi::UNIX_JACK)
        return JackMidiSources(client_name).value_or(std::vector<std::string>());
#endif
    return MidiInput(client_name, back_end).ListPorts();
}

MidiInput::~MidiInput()
{
    // Its destruction waits for the library's thread, which may be in OnMessage.
    in_.reset();
}

void MidiInput::ThrowIfReported()
{
    std::string text;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Taken out as it is read, so that one failure is thrown once and not again by the next
        // call.
        text = std::exchange(error_, {});
    }
    if (!text.empty())
        throw TransferError(TransferErrorKind::Library, text);
}

std::vector<std::string> MidiInput::ListPorts()
{
    std::vector<std::string> names;
    const unsigned count = in_->getPortCount();
    ThrowIfReported();
    for (unsigned i = 0; i < count; ++i)
        names.push_back(in_->getPortName(i));
    ThrowIfReported();
    return names;
}

void MidiInput::Open(const std::string& name, const std::string& port_name)
{
    // Listed afresh because an index may have shifted since the name was shown; of two ports with
    // the same name, the first is opened.
    const std::vector<std::string> names = ListPorts();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) {
            in_->openPort(unsigned(i), port_name);
            ThrowIfReported();
            return;
        }
    throw TransferError(TransferErrorKind::Port,
                        FormatText(Tr(N_("The MIDI input port \"%s\" is no longer available.")), {name}));
}

void MidiInput::Close()
{
    // Closed before the mutex is taken: an error reported during the close locks it too, and would
    // wait on this thread for ever.
    if (in_->isPortOpen())
        in_->closePort();
    std::lock_guard<std::mutex> lock(mutex_);
    error_.clear();
}

std::vector<CheckArrival> MidiInput::Take()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(arrived_, {});
}

void MidiInput::OnMessage(double, std::vector<unsigned char>* message, void* self)
{
    auto* input = static_cast<MidiInput*>(self);
    // Stamped before the lock, so that waiting for Take does not make the message look later than
    // it was.
    CheckArrival arrival{CheckClock::now(), *message};
    std::lock_guard<std::mutex> lock(input->mutex_);
    input->arrived_.push_back(std::move(arrival));
}
