#include "midi/port_watch.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "midi/midi_output.h"
#include "ports/midi_names.h"

namespace {

class PolledPorts : public PortWatch
{
public:
    PolledPorts(PortLister list, std::chrono::milliseconds interval, Changed changed)
        : list_(std::move(list)), interval_(interval), changed_(std::move(changed)),
          thread_(&PolledPorts::Run, this)
    {}

    ~PolledPorts() override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        stop_.notify_all();
        thread_.join();
    }

private:
    // The poll's thread: it alone calls list_ and changed_, and reads stopping_ under mutex_.
    void Run()
    {
        std::optional<std::vector<std::string>> before;
        bool said = false;
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stopping_) {
            lock.unlock();
            std::optional<std::vector<std::string>> now = list_();
            // The first listing is said too: the watcher's maker listed before it.
            if (now && (!said || now != before)) {
                before = std::move(now);
                said = true;
                changed_();
            }
            lock.lock();
            stop_.wait_for(lock, interval_, [this] { return stopping_; });
        }
    }

    PortLister list_;
    const std::chrono::milliseconds interval_;
    Changed changed_;
    std::mutex mutex_;
    std::condition_variable stop_;
    bool stopping_ = false;
    // Last: it starts once the rest is made.
    std::thread thread_;
};

// Lists through an output of its own, made on the poll's thread at the first listing, where
// each listing asks the system anew (not JACK's list-only output, which reads once).
PortLister LibraryLister()
{
    auto output = std::make_shared<std::unique_ptr<MidiOutput>>();
    return [output]() -> std::optional<std::vector<std::string>> {
        try {
            if (!*output)
                *output = std::make_unique<MidiOutput>(kPortWatchClientName, OutputUse::list_only);
            std::vector<std::string> names;
            (*output)->ListPorts(names);
            return names;
        } catch (TransferError&) {
            return std::nullopt;
        }
    };
}

} // namespace

std::unique_ptr<PortWatch> PollPorts(PortLister list, std::chrono::milliseconds interval,
                                     PortWatch::Changed changed)
{
    return std::make_unique<PolledPorts>(std::move(list), interval, std::move(changed));
}

std::unique_ptr<PortWatch> WatchPorts(const std::string& back_end, PortWatch::Changed changed)
{
#ifdef TARVIN_WITH_JACK
    if (back_end == "jack")
        return WatchJackPorts(std::move(changed));
#endif
#ifdef TARVIN_HAVE_ALSA
    if (back_end == "alsa")
        if (std::unique_ptr<PortWatch> watch = WatchAlsaPorts(changed))
            return watch;
#endif
    // Windows multimedia and CoreMIDI (and a sequencer that cannot be watched) tell no program of ours
    // without a window or a run loop of their own; their listing is cheap.
    (void)back_end;
    return PollPorts(LibraryLister(), kPortPollInterval, std::move(changed));
}
