// Linked into every program of the ThreadSanitizer build (scripts/sanitizers/tsan.sh). RtMidi hands
// each message to JACK's process thread through libjack's ring buffer, whose ordering
// ThreadSanitizer cannot see; tsan.supp names those races. But a race is found, its stacks
// restored and symbolized, before it is matched against the suppressions: the first time in
// a process, near 100 ms, for which the thread that found it stands still. On JACK's process
// thread that is several periods, and the transfer under test fails for want of time. Once a
// suppression has matched, a race through the same code is let go at once. So each program
// makes each of those races here, before main, while no JACK client runs.
#include <jack/ringbuffer.h>

#include <thread>

namespace {

// A write, a read (or a peek) of what it wrote, and a write over what was read: each race
// RtMidi's use of the buffer makes. The threads wait on the buffer's own counts, as RtMidi's
// do, which ThreadSanitizer does not see. 15 bytes fill a buffer of 16, so the second write
// wraps over the first.
// The buffer is the caller's to free: a race at an address already reported is not
// reported again, and a buffer freed and made anew takes the same address.
void RaceThroughRingBuffer(jack_ringbuffer_t* buffer, bool peek)
{
    char bytes[15] = {};
    std::thread writer([&] {
        jack_ringbuffer_write(buffer, bytes, sizeof bytes);
        while (jack_ringbuffer_write_space(buffer) < sizeof bytes)
            std::this_thread::yield();
        jack_ringbuffer_write(buffer, bytes, sizeof bytes);
    });
    std::thread reader([&] {
        char seen[sizeof bytes];
        while (jack_ringbuffer_read_space(buffer) < sizeof seen)
            std::this_thread::yield();
        if (peek) {
            jack_ringbuffer_peek(buffer, seen, sizeof seen);
            jack_ringbuffer_read_advance(buffer, sizeof seen);
        } else {
            jack_ringbuffer_read(buffer, seen, sizeof seen);
        }
    });
    writer.join();
    reader.join();
}

const bool suppressions_matched = [] {
    jack_ringbuffer_t* const buffers[] = {jack_ringbuffer_create(16), jack_ringbuffer_create(16)};
    if (!buffers[0] || !buffers[1])
        return false;
    RaceThroughRingBuffer(buffers[0], false);
    RaceThroughRingBuffer(buffers[1], true);
    for (jack_ringbuffer_t* buffer : buffers)
        jack_ringbuffer_free(buffer);
    return true;
}();

} // namespace
