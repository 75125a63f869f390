#pragma once

// A reader of Standard MIDI Files written from the format's public description alone, to
// judge what the programs write; it shares nothing with the writer.

#include <cstdint>
#include <string>
#include <vector>

struct MidiFileEvent
{
    long long tick = 0;               // from the track's start
    std::vector<unsigned char> sysex; // a System Exclusive event as it goes out: F0 ... F7
    int meta_type = -1;               // a meta event's type; -1 for others
    std::vector<unsigned char> data;  // a meta event's data
};

struct MidiFile
{
    std::string error; // empty when the file was read whole
    int format = -1;
    int tracks = 0;
    int division = 0;
    std::vector<MidiFileEvent> events; // of the first track
    long long end_tick = -1;           // where its End of Track is
    long long bytes_after_track = 0;   // what follows the first track
};

inline MidiFile ReadMidiFile(const std::vector<unsigned char>& file)
{
    MidiFile result;
    size_t at = 0;
    const auto fail = [&](const std::string& why) {
        result.error = why + " at byte " + std::to_string(at);
        return result;
    };
    const auto has = [&](size_t n) { return at <= file.size() && file.size() - at >= n; };
    const auto big_endian = [&](int n) {
        uint32_t value = 0;
        for (int i = 0; i < n; ++i)
            value = value << 8 | file[at++];
        return value;
    };
    if (!has(14) || std::string(file.begin(), file.begin() + 4) != "MThd")
        return fail("no MThd");
    at = 4;
    if (big_endian(4) != 6)
        return fail("header length not 6");
    result.format = int(big_endian(2));
    result.tracks = int(big_endian(2));
    result.division = int(big_endian(2));
    if (!has(8) || std::string(file.begin() + long(at), file.begin() + long(at) + 4) != "MTrk")
        return fail("no MTrk");
    at += 4;
    const uint32_t length = big_endian(4);
    if (!has(length))
        return fail("track longer than the file");
    const size_t end = at + length;
    result.bytes_after_track = static_cast<long long>(file.size() - end);
    const auto quantity = [&](uint32_t& value) {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            if (at >= end)
                return false;
            const unsigned char b = file[at++];
            value = value << 7 | (b & 0x7F);
            if (!(b & 0x80))
                return true;
        }
        return false;
    };
    long long tick = 0;
    unsigned char running = 0;
    while (at < end) {
        uint32_t delta;
        if (!quantity(delta))
            return fail("bad delta time");
        tick += delta;
        if (at >= end)
            return fail("event cut off");
        MidiFileEvent event;
        event.tick = tick;
        unsigned char status = file[at];
        if (status == 0xFF) {
            ++at;
            if (at >= end)
                return fail("meta event cut off");
            event.meta_type = file[at++];
            uint32_t n;
            if (!quantity(n) || end - at < n)
                return fail("bad meta length");
            event.data.assign(file.begin() + long(at), file.begin() + long(at + n));
            at += n;
            result.events.push_back(event);
            if (event.meta_type == 0x2F) {
                result.end_tick = tick;
                if (at != end)
                    return fail("events after End of Track");
                return result;
            }
            continue;
        }
        if (status == 0xF0 || status == 0xF7) {
            ++at;
            uint32_t n;
            if (!quantity(n) || end - at < n)
                return fail("bad System Exclusive length");
            if (status == 0xF0)
                event.sysex.push_back(0xF0);
            event.sysex.insert(event.sysex.end(), file.begin() + long(at), file.begin() + long(at + n));
            at += n;
            running = 0;
            result.events.push_back(event);
            continue;
        }
        // Channel messages, with running status: not expected here, read over all the same.
        if (status & 0x80) {
            running = status;
            ++at;
        } else if (!running) {
            return fail("data byte without a status");
        }
        const int kind = running & 0xF0;
        const size_t n = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
        if (end - at < n)
            return fail("channel message cut off");
        event.data.assign(file.begin() + long(at - (status & 0x80 ? 1 : 0)), file.begin() + long(at + n));
        at += n;
        result.events.push_back(event);
    }
    return fail("no End of Track");
}
