#include "transfer/midi_file.h"

#include "transfer/update_schedule.h"

#include <algorithm>

namespace {

void AddNumber(std::vector<unsigned char>& out, unsigned long value, int bytes)
{
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>((value >> shift) & 0xFF));
}

// A variable-length quantity: seven bits a byte, most significant first, the high bit set
// on every byte but the last.
void AddVariable(std::vector<unsigned char>& out, unsigned long value)
{
    unsigned char groups[5];
    int count = 0;
    do {
        groups[count++] = static_cast<unsigned char>(value & 0x7F);
        value >>= 7;
    } while (value != 0 && count < 5);
    while (count > 1)
        out.push_back(groups[--count] | 0x80);
    out.push_back(groups[0]);
}

} // namespace

std::vector<unsigned char> StandardMidiFile(const UpdateSchedule& schedule)
{
    std::vector<unsigned char> track;
    long long tick = 0;
    const auto delta_to = [&](long long at) {
        at = std::max(at, tick);
        AddVariable(track, static_cast<unsigned long>(at - tick));
        tick = at;
    };
    delta_to(0);
    track.insert(track.end(), {0xFF, 0x51, 0x03});
    AddNumber(track, kMidiFileMicrosecondsPerQuarter, 3);
    for (const ScheduledMessage& message : schedule.messages) {
        delta_to(message.at_ms);
        // The encoder's messages all open with F0: F0, the length of the rest (F7 included), the rest.
        track.push_back(0xF0);
        AddVariable(track, static_cast<unsigned long>(message.bytes.size() - 1));
        track.insert(track.end(), message.bytes.begin() + 1, message.bytes.end());
    }
    delta_to(schedule.end_ms);
    track.insert(track.end(), {0xFF, 0x2F, 0x00});

    std::vector<unsigned char> file = {'M', 'T', 'h', 'd'};
    AddNumber(file, 6, 4);
    AddNumber(file, 0, 2); // type 0: one track
    AddNumber(file, 1, 2);
    AddNumber(file, kMidiFileTicksPerQuarter, 2);
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    AddNumber(file, static_cast<unsigned long>(track.size()), 4);
    file.insert(file.end(), track.begin(), track.end());
    return file;
}
