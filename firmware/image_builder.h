#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "firmware/Firmware.h"
#include "firmware/hex_record.h"

class LoadReport;

// The image as a load builds it: the send range from FIRMWARE_START on, up to the highest
// address stored, with which record last wrote each byte; then the image that goes out,
// its header bytes, length bytes and checksum. Its work and memory follow what is stored,
// never the whole address space. One builder serves any number of loads, one at a time.
class ImageBuilder
{
public:
    // Begins a new image: nothing stored.
    void Start();

    // Notes, for the record on `line` storing count bytes at first, which earlier records'
    // bytes it gives other values, and warns of them; called before the bytes are stored.
    void NoteOverwrites(int line, int64_t first, const unsigned char* bytes, int count, LoadReport& report);
    // Stores a data record's count bytes at first, adding the bytes stored to `stored`;
    // returns kStored, or the first address outside the window, where storing stopped.
    static constexpr int64_t kStored = -1;
    int64_t Store(int64_t first, const unsigned char* bytes, int count, int& stored);
    // Past the first few records that give earlier bytes other values, one warning of the rest.
    void WarnOfOverwritesLeftOut(LoadReport& report) const;
    // Whether a record wrote the header byte at 0x1002 + i.
    bool HeaderByteWritten(int i) const;

    // A raw image of size bytes at data, byte k for address k: its send range, 0x1000 to
    // its last byte, which must lie inside the window.
    void TakeRaw(const unsigned char* data, int32_t size);

    // The lowest and highest address stored; 0xFFFF and 0 before any.
    int32_t lowest() const { return lowest_; }
    int32_t highest() const { return highest_; }

    // The image that goes out, from 0x1000 to the highest address stored (at least one
    // byte): the file's own header bytes, the length over 0x1004/0x1005, the checksum.
    // Leaves the builder empty.
    Firmware Build(const std::string& description);

private:
    // Makes the window reach address last, new bytes 0.
    void Reach(int64_t last)
    {
        const size_t size = size_t(last - FIRMWARE_START + 1);
        if (window.size() < size)
            window.resize(size);
    }
    // Makes written_by hold size entries, new ones 0.
    void ReachWritten(size_t size);
    int64_t StoreByteByByte(int64_t first, const unsigned char* bytes, int count, int& stored);
    // The warning of the record on `line` that gives count bytes at first other values.
    void WarnOfOverwrites(int line, int64_t first, const unsigned char* bytes, int count, LoadReport& report);

    // Byte a - FIRMWARE_START for address a, up to the highest address stored so far.
    std::vector<unsigned char> window;
    int32_t lowest_ = 0xFFFF;
    int32_t highest_ = 0;

    // The line of the record that last wrote each address of the window in this load, 0
    // for none; the first written_size entries, as far as the highest address written.
    // Grown and zeroed by hand: a vector would clear it element by element.
    std::unique_ptr<int32_t[]> written_by;
    size_t written_size = 0;
    size_t written_room = 0;
    // Records beyond the first few that overwrite other values get one summary warning.
    static constexpr int kOverwriteWarnings = 10;
    int overwrites_said = 0;
    int overwrites_left_out = 0;
    int last_overwrite_line = 0;
};

inline int64_t ImageBuilder::Store(int64_t first, const unsigned char* bytes, int count, int& stored)
{
    const int64_t last = first + count - 1;
    if (!(first >= FIRMWARE_START && last <= FIRMWARE_LAST && count > 0))
        return StoreByteByByte(first, bytes, count, stored);
    // The usual record: wholly inside the window.
    Reach(last);
    CopyData(window.data() + (first - FIRMWARE_START), bytes, count);
    if (last > highest_)
        highest_ = int32_t(last);
    if (first < lowest_)
        lowest_ = int32_t(first);
    stored += count;
    return kStored;
}
