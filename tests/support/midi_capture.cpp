#include "tests/support/midi_capture.h"

#include <thread>

#include <RtMidi.h>

static void Received(double, std::vector<unsigned char>* bytes, void* user)
{
    static_cast<MidiCapture*>(user)->Receive(bytes);
}

MidiCapture::MidiCapture(const std::string& port_name, const std::string& client_name)
    : in_(new RtMidiIn(RtMidi::UNIX_JACK, client_name.empty() ? port_name : client_name, 1024))
{
    in_->ignoreTypes(false, true, true);
    in_->setCallback(Received, this);
    in_->openVirtualPort(port_name);
}

MidiCapture::~MidiCapture()
{
    in_->closePort();
    // JACK's thread may still be in the callback for one more period.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    delete in_;
}

void MidiCapture::OnMessage(std::function<void(const std::vector<unsigned char>&)> hook)
{
    std::lock_guard<std::mutex> lock(mutex_);
    hook_ = std::move(hook);
}

void MidiCapture::Receive(std::vector<unsigned char>* bytes)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (hook_)
        hook_(*bytes);
    messages_.push_back({*bytes, std::chrono::steady_clock::now()});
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
