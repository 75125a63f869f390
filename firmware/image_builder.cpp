#include "firmware/image_builder.h"

#include "firmware/load_report.h"

#include <algorithm>
#include <cstring>

void ImageBuilder::Start()
{
    // Both grow again, zeroed, as far as this load stores.
    window.clear();
    written_size = 0;
    lowest_ = 0xFFFF;
    highest_ = 0;
    overwrites_said = 0;
    overwrites_left_out = 0;
}

int64_t ImageBuilder::StoreByteByByte(int64_t first, const unsigned char* bytes, int count, int& stored)
{
    for (int i = 0; i < count; ++i) {
        const int64_t a = first + i;
        if (a > FIRMWARE_LAST) {
            // Firmware files may carry a byte here; it lies past anything sent.
            if (a == 0xFCFF)
                continue;
            return a;
        }
        if (a < FIRMWARE_START)
            return a;
        Reach(a);
        window[size_t(a - FIRMWARE_START)] = bytes[i];
        if (a > highest_)
            highest_ = int32_t(a);
        if (a < lowest_)
            lowest_ = int32_t(a);
        ++stored;
    }
    return kStored;
}

void ImageBuilder::ReachWritten(size_t size)
{
    if (size <= written_size)
        return;
    if (size > written_room) {
        const size_t room = std::min(std::max(size, 2 * written_room), size_t(FIRMWARE_MAX_LENGTH));
        std::unique_ptr<int32_t[]> larger(new int32_t[room]);
        if (written_size > 0)
            std::memcpy(larger.get(), written_by.get(), written_size * sizeof(int32_t));
        written_by = std::move(larger);
        written_room = room;
    }
    std::memset(written_by.get() + written_size, 0, (size - written_size) * sizeof(int32_t));
    written_size = size;
}

void ImageBuilder::NoteOverwrites(int line, int64_t first, const unsigned char* bytes, int count,
                                  LoadReport& report)
{
    // Only the bytes that land in the window can have been written before.
    const int64_t low = std::max<int64_t>(first, FIRMWARE_START);
    const int64_t high = std::min<int64_t>(first + count - 1, FIRMWARE_LAST);
    if (low > high)
        return;
    const size_t end = size_t(high - FIRMWARE_START + 1);
    ReachWritten(end);
    // The record stores these bytes next, or is refused: the window may reach them now.
    Reach(high);
    int32_t* const by = written_by.get() + (low - FIRMWARE_START);
    const unsigned char* const old = window.data() + (low - FIRMWARE_START);
    const unsigned char* const values = bytes + (low - first);
    const int n = int(high - low + 1);
    // Mostly none of them was; in a file that rewrites its image, the first byte tells.
    int i = 0;
    while (i < n && (by[i] == 0 || old[i] == values[i]))
        ++i;
    if (i < n)
        WarnOfOverwrites(line, low, values, n, report);
    std::fill(by, by + n, line);
}

void ImageBuilder::WarnOfOverwrites(int line, int64_t first, const unsigned char* bytes, int count,
                                    LoadReport& report)
{
    if (overwrites_said >= kOverwriteWarnings) {
        ++overwrites_left_out;
        last_overwrite_line = line;
        return;
    }
    // The earlier records this one changes, in the order of their first byte changed.
    struct Earlier
    {
        int line;
        int64_t address;
        int count;
    } earlier[255];
    int earlier_count = 0;
    const int32_t* const by = written_by.get() + (first - FIRMWARE_START);
    for (int i = 0; i < count; ++i) {
        if (by[i] == 0 || window[size_t(first - FIRMWARE_START + i)] == bytes[i])
            continue;
        int k = 0;
        while (k < earlier_count && earlier[k].line != by[i])
            ++k;
        if (k == earlier_count)
            earlier[earlier_count++] = {by[i], first + i, 0};
        ++earlier[k].count;
    }
    ++overwrites_said;
    for (int k = 0; k < earlier_count; ++k)
        report.WarnOverwritten(line, earlier[k].line, earlier[k].address, earlier[k].count);
}

void ImageBuilder::WarnOfOverwritesLeftOut(LoadReport& report) const
{
    if (overwrites_left_out > 0)
        report.WarnOverwritesLeftOut(overwrites_left_out, last_overwrite_line);
}

bool ImageBuilder::HeaderByteWritten(int i) const
{
    const size_t at = size_t(0x1002 - FIRMWARE_START) + size_t(i);
    return at < written_size && written_by[at] != 0;
}

void ImageBuilder::TakeRaw(const unsigned char* data, int32_t size)
{
    highest_ = size - 1;
    window.assign(data + FIRMWARE_START, data + size);
}

Firmware ImageBuilder::Build(const std::string& description)
{
    // Only called with highest_ inside 0x1000..0xFCFD, and the window holding the bytes
    // up to it.
    const int32_t length = highest_ - FIRMWARE_START + 1;
    window.resize(size_t(length));
    Firmware firmware;
    firmware.start_address = FIRMWARE_START;
    firmware.length = length;
    // The header carries the file's own bytes, so read them before the length replaces
    // 0x1004/5; past the send range they and the length bytes are never sent.
    const auto at = [this](int32_t address) {
        const size_t k = size_t(address - FIRMWARE_START);
        return k < window.size() ? window[k] : 0;
    };
    firmware.hdr_byte_1 = at(0x1002);
    firmware.hdr_byte_2 = at(0x1003);
    if (window.size() > 4)
        window[4] = (length >> 8) & 0xFF;
    if (window.size() > 5)
        window[5] = length & 0xFF;
    firmware.bytes = std::move(window);
    window.clear();

    uint32_t checksum = 0;
    for (unsigned char b : firmware.bytes)
        checksum += b;
    firmware.checksum = ~checksum;
    firmware.description = description;
    return firmware;
}
