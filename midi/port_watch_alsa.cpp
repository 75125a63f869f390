#include "midi/port_watch.h"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <vector>

#include "midi/library_messages.h"
#include "ports/midi_names.h"

namespace {

// The sequencer's announce port tells every client that subscribes to it of each client and
// port that comes, goes or changes.
class AlsaPorts : public PortWatch
{
public:
    AlsaPorts(snd_seq_t* seq, int wake[2], Changed changed)
        : seq_(seq), wake_read_(wake[0]), wake_write_(wake[1]), changed_(std::move(changed)),
          thread_(&AlsaPorts::Run, this)
    {}

    ~AlsaPorts() override
    {
        const char stop = 1;
        while (write(wake_write_, &stop, 1) < 0 && errno == EINTR) {
        }
        thread_.join();
        snd_seq_close(seq_);
        close(wake_read_);
        close(wake_write_);
    }

private:
    static bool AboutPorts(const snd_seq_event_t& event)
    {
        switch (event.type) {
        case SND_SEQ_EVENT_CLIENT_START:
        case SND_SEQ_EVENT_CLIENT_EXIT:
        case SND_SEQ_EVENT_CLIENT_CHANGE:
        case SND_SEQ_EVENT_PORT_START:
        case SND_SEQ_EVENT_PORT_EXIT:
        case SND_SEQ_EVENT_PORT_CHANGE:
            return true;
        default:
            return false;
        }
    }

    // The watch's thread: it alone reads the sequencer and calls changed_, until the owner
    // writes to the wake pipe.
    void Run()
    {
        changed_(); // what came before it listened
        const int count = snd_seq_poll_descriptors_count(seq_, POLLIN);
        std::vector<pollfd> fds(size_t(count) + 1);
        fds[0] = {wake_read_, POLLIN, 0};
        snd_seq_poll_descriptors(seq_, fds.data() + 1, unsigned(count), POLLIN);
        for (;;) {
            if (poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (fds[0].revents)
                return;
            bool changed = false;
            snd_seq_event_t* event = nullptr;
            int left;
            while ((left = snd_seq_event_input(seq_, &event)) >= 0 || left == -ENOSPC) {
                // Lost events (-ENOSPC) may have been about ports too.
                if (left == -ENOSPC || (event && AboutPorts(*event)))
                    changed = true;
            }
            if (changed)
                changed_();
        }
    }

    snd_seq_t* seq_;
    int wake_read_;
    int wake_write_;
    Changed changed_;
    // Last: it starts once the rest is made.
    std::thread thread_;
};

} // namespace

std::unique_ptr<PortWatch> WatchAlsaPorts(PortWatch::Changed changed)
{
    RouteMidiLibraryMessages();
    snd_seq_t* seq = nullptr;
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK) < 0)
        return nullptr;
    snd_seq_set_client_name(seq, kPortWatchClientName);
    const int port =
        snd_seq_create_simple_port(seq, "announcements", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT,
                                   SND_SEQ_PORT_TYPE_APPLICATION);
    int wake[2];
    if (port < 0 ||
        snd_seq_connect_from(seq, port, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE) < 0 ||
        pipe2(wake, O_CLOEXEC) != 0) {
        snd_seq_close(seq);
        return nullptr;
    }
    return std::make_unique<AlsaPorts>(seq, wake, std::move(changed));
}
