#include "tools/instrument/midi_receiver.h"

#include <RtMidi.h>

#include <thread>

#include "midi/library_messages.h"

MidiReceiver::MidiReceiver() = default;

MidiReceiver::~MidiReceiver()
{
    Close();
}

bool MidiReceiver::Open(const std::string& client, const std::string& name, std::string* api_name,
                        std::string* error)
{
    RouteMidiLibraryMessages();
    std::vector<RtMidi::Api> apis;
    RtMidi::getCompiledApi(apis);
    error->clear();
    for (RtMidi::Api api : apis) {
        if (api == RtMidi::RTMIDI_DUMMY)
            continue;
        // The library writes to standard error until a callback hears it; the failure
        // that matters comes back in its exception.
        LibraryStderrCapture capture;
        try {
            auto in = std::make_unique<RtMidiIn>(api, client);
            in->setCallback(&MidiReceiver::OnMessage, this);
            // SysEx is the whole point; clock and active sensing are line noise here.
            in->ignoreTypes(false, true, true);
            in->openVirtualPort(name);
            in->setErrorCallback(
                [](RtMidiError::Type, const std::string& text, void*) { MidiLibrarySaid(text); });
            in_ = std::move(in);
            *api_name = RtMidi::getApiName(api);
            return true;
        } catch (const RtMidiError& e) {
            *error += RtMidi::getApiName(api) + ": " + e.getMessage() + "; ";
        }
    }
    if (error->empty())
        *error = "no MIDI back end compiled in";
    return false;
}

bool MidiReceiver::Pop(ReceivedMessage* out, std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (!arrived_.wait_until(lock, deadline, [this] { return !queue_.empty(); }))
        return false;
    *out = std::move(queue_.front());
    queue_.pop_front();
    return true;
}

void MidiReceiver::Close()
{
    if (!in_)
        return;
    in_->closePort();
    // The back end's process thread may still be inside our callback.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    in_.reset();
}

void MidiReceiver::OnMessage(double, std::vector<unsigned char>* message, void* self)
{
    auto* receiver = static_cast<MidiReceiver*>(self);
    ReceivedMessage m{*message, std::chrono::steady_clock::now()};
    {
        std::lock_guard<std::mutex> lock(receiver->mutex_);
        receiver->queue_.push_back(std::move(m));
    }
    receiver->arrived_.notify_one();
}
