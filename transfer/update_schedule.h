#pragma once

#include <vector>

struct Firmware;

// One message of an update and when it leaves, in milliseconds from the header.
struct ScheduledMessage
{
    long long at_ms = 0;
    std::vector<unsigned char> bytes;
};

// What a whole update sends, message by message, on its nominal schedule: the messages the
// engine hands over at the given settings, each at the time the engine's own pacing gives
// it (header at 0, the data messages one interval apart, the tick that finds the image
// exhausted, the trailer), and the end once the port is closed and the pause for the
// instrument to finish is over. The exports write it; a file player that keeps these times
// carries the update as this program would.
struct UpdateSchedule
{
    std::vector<ScheduledMessage> messages;
    long long end_ms = 0;

    // The messages one after another, as a .syx file holds them.
    std::vector<unsigned char> Bytes() const;
};

// Runs the engine over `image` with a clock of its own, so without waiting. An empty image
// gives no messages.
UpdateSchedule ScheduleUpdate(const Firmware& image, int packet_size, int interval_ms, int pause_seconds);
