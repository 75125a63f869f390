#include "tests/support/midi_capture.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <stdexcept>
#include <thread>

MidiCapture::MidiCapture(const std::string& port_name, const std::string& client_name)
{
    const std::string name = client_name.empty() ? port_name : client_name;
    client_ = jack_client_open(name.c_str(), JackNoStartServer, nullptr);
    if (!client_)
        throw std::runtime_error("no JACK client " + name);
    port_ = jack_port_register(client_, port_name.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    if (!port_ || jack_set_process_callback(client_, Process, this) != 0 || jack_activate(client_) != 0) {
        jack_client_close(client_);
        throw std::runtime_error("no JACK MIDI input port " + name + ":" + port_name);
    }
}

MidiCapture::~MidiCapture()
{
    // Deactivates it first; the server takes the port with the client.
    jack_client_close(client_);
}

int MidiCapture::Process(jack_nframes_t frames, void* data)
{
    auto& capture = *static_cast<MidiCapture*>(data);
    void* buffer = jack_port_get_buffer(capture.port_, frames);
    const uint32_t count = jack_midi_get_event_count(buffer);
    if (count == 0)
        return 0;
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(capture.mutex_);
    for (uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, buffer, i) != 0 || event.size == 0)
            continue;
        // MIDI time code, clock and active sensing are kept by no test.
        const unsigned char status = event.buffer[0];
        if (status == 0xF1 || status == 0xF8 || status == 0xFE)
            continue;
        std::vector<unsigned char> bytes(event.buffer, event.buffer + event.size);
        if (capture.hook_)
            capture.hook_(bytes);
        capture.messages_.push_back({std::move(bytes), now});
    }
    return 0;
}

void MidiCapture::OnMessage(std::function<void(const std::vector<unsigned char>&)> hook)
{
    std::lock_guard<std::mutex> lock(mutex_);
    hook_ = std::move(hook);
}

std::vector<MidiCapture::Message> MidiCapture::Take()
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Message> taken;
    taken.swap(messages_);
    return taken;
}

size_t MidiCapture::Count()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_.size();
}

testing::AssertionResult MidiCapture::WaitFor(size_t n, std::chrono::milliseconds timeout)
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (Count() < n) {
        if (std::chrono::steady_clock::now() >= until) {
            std::lock_guard<std::mutex> lock(mutex_);
            testing::AssertionResult failure = testing::AssertionFailure();
            failure << messages_.size() << " of " << n << " messages came within " << timeout.count()
                    << " ms; command and sequence of each:";
            for (const Message& m : messages_) {
                if (m.bytes.size() >= 6)
                    failure << ' ' << int(m.bytes[3]) << ':' << char(m.bytes[4]) << char(m.bytes[5]);
            }
            return failure;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return testing::AssertionSuccess();
}
