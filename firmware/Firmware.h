#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"

// Outcomes of a load, kept in Firmware::error_code.
enum
{
    LOAD_OK = 0,
    LOAD_CANT_OPEN = 1,    // cannot open or read the file; the binary reader failed
    LOAD_LOW_ADDRESS = 2,  // a data byte below 0x1000
    LOAD_HIGH_ADDRESS = 3, // a data byte above the window
    LOAD_BAD_RECORD = 4,   // a malformed record: non-hex digit, short line, checksum, overlong line
    LOAD_NO_DATA = 5,      // nothing to send; an empty or blank-only file
    LOAD_NOT_HEX = 6,      // text that is not Intel HEX, which must never go out as a raw image
};

// Image addresses that have a fixed meaning to the bootloader.
constexpr int32_t FIRMWARE_START = 0x1000;
constexpr int32_t FIRMWARE_LAST = 0xFCFD; // highest address a HEX file may store
constexpr int32_t FIRMWARE_MAX_LENGTH = FIRMWARE_LAST - FIRMWARE_START + 1; // 60,670
constexpr int FIRMWARE_BUFFER_SIZE = 131072;

// Something a HEX file does that the loader takes as the format has it, but that may not
// be what its maker meant: the image is built all the same, and the user is told.
// Past the first few records that overwrite, one OVERWRITTEN warning sums up the rest: its
// line is the last such record, other_line 0, address -1, and count the records.
struct LoadWarning
{
    enum Kind
    {
        OVERWRITTEN, // a record puts other values at addresses an earlier record wrote
        AFTER_END,   // lines that are not blank follow the end-of-file record; not read
    };
    Kind kind;
    int line;        // the later record; the first such line after the end-of-file record
    int other_line;  // the earlier record; the end-of-file record
    int64_t address; // the first address given other values; -1 for AFTER_END
    int count;       // bytes given other values; lines that are not blank
    std::string text; // what the console says, without its "Warning: "
};

// One firmware image, its send range and the outcome of the last load.
// Nothing here throws; a load reports through its result and error_code.
class Firmware
{
public:
    Firmware();

    bool is_hex;
    bool loaded;
    int32_t buffer_index;
    int32_t start_address;
    int32_t length;
    int32_t highest_address;
    int32_t lowest_address;
    int32_t position;
    int64_t buffer_count;
    ReadOnlyFile file;
    uint32_t checksum;
    int32_t hdr_byte_1;
    int32_t hdr_byte_2;
    int32_t error_code;
    std::string description; // UTF-8 bytes from the signature line, at most 237
    // Why the last load was refused, in the words of its console lines (with the file's
    // line number where there is one); empty when it printed none.
    std::string refusal;
    // Whether the last HEX load met an end-of-file record; a file cut off at a line end
    // loads just the same without one.
    bool end_record_seen = false;
    // What the last successful load warns of, in the order found; empty after a refusal.
    std::vector<LoadWarning> warnings;
    unsigned char read_buffer[FIRMWARE_BUFFER_SIZE];
    unsigned char image[FIRMWARE_BUFFER_SIZE];

    // Reads an Intel HEX file (or, failing the format test, a raw binary file) at path,
    // feeding its bytes 128 KiB at a time to the reader of LoadHexData; a read that fails
    // part-way refuses the file (LOAD_CANT_OPEN). The path is text as FilePath takes it:
    // the file system's own bytes on POSIX, never decoded by a locale; UTF-8 on Windows. Only
    // a regular file is read (also behind a symlink); anything else, like a FIFO or a
    // device, is refused with LOAD_CANT_OPEN without waiting on it. True when the image
    // is loaded and derived.
    bool LoadHexFile(const char* path);
    // The same reader on the bytes of a file already in memory; knows nothing of files.
    bool LoadHexData(const unsigned char* data, size_t size);
    // The raw binary reader: byte k goes to address k, up to the image's size.
    bool LoadBinaryData(const unsigned char* data, size_t size);

    // Rewinds the send range for a new transfer.
    void Restart();
    // Copies the next run of at most max bytes to send into dest; returns the count.
    int get_bytes(unsigned char* dest, int max);
    // Copies at most max bytes of the send range from offset on into dest; returns the
    // count. Leaves position alone, so several transfers can read one image at once.
    int bytes_at(int32_t offset, unsigned char* dest, int max) const;

    // Buffered reading, in slices of at most FIRMWARE_BUFFER_SIZE bytes: from `file` into
    // read_buffer, or straight from the caller's memory in LoadHexData.
    int FillBuffer(int empty);
    int GetCh(char* c);
    int ReadLine(char* buffer, int max);

private:
    // The longest record, byte count 255: ":" + 2 + 4 + 2 + 510 + 2 = 521 characters.
    static constexpr int LONGEST_LINE = 521;
    static constexpr size_t DESCRIPTION_MAX = 237;

    // How the last ReadLine ended: its 0 alone cannot tell an empty line from the
    // end of the file or from a line too long for the buffer.
    enum LineEnd
    {
        LINE_READ,
        LINE_END_OF_DATA,
        LINE_TOO_LONG
    };
    LineEnd line_end = LINE_END_OF_DATA;

    // The slice GetCh reads from: read_buffer, or a part of the memory given to LoadHexData.
    const unsigned char* slice = read_buffer;
    const unsigned char* memory = nullptr;
    size_t memory_size = 0;
    size_t memory_used = 0;
    bool read_failed = false;
    // Console lines of the current load, written out when it ends: a refused file's
    // console is its refusal alone, so nothing goes out before the outcome is known.
    std::string console;
    // Lines of the five-line reports of records that are not data left out of `console`
    // once it holds kConsoleHold bytes: such reports are all a huge file could pile up.
    int64_t console_left_out = 0;
    static constexpr size_t kConsoleHold = 1 << 20;

    // The line of the record that last wrote each address in this load, 0 for none;
    // only [written_low, written_high] can be non-zero.
    std::vector<int32_t> written_by;
    int64_t written_low = 0;
    int64_t written_high = -1;
    // Records beyond the first few that overwrite other values get one summary warning.
    static constexpr int kOverwriteWarnings = 10;
    int overwrites_said = 0;
    int overwrites_left_out = 0;
    int last_overwrite_line = 0;

    // Opens path for reading; false for a path that is not a readable regular file.
    bool OpenFile(const char* path);
    // The load proper, on whatever FillBuffer reads from.
    bool Load();
    void PrintText(const char* text, size_t size);
    void Print(const char* text) { PrintText(text, std::char_traits<char>::length(text)); }
    // text followed by a number in decimal
    void Print(const char* text, int64_t number);
    // A console line that says why the load is refused; it is kept in `refusal` too.
    void PrintRefusal(const std::string& text);
    // Writes the console of the load out: all of it when it loaded, its refusal otherwise.
    void FinishConsole(bool ok);
    void Warn(LoadWarning warning);
    // Notes, for the record on `line` storing count bytes at first, which earlier records'
    // bytes it changes; called before the bytes are stored.
    void NoteOverwrites(int line, int64_t first, const unsigned char* bytes, int count);
    // Reads the rest of the file after the end-of-file record on `end_line` and warns of
    // any line there that is not blank.
    void NoteLinesAfterEnd(int end_line);
    // Reads on to the next line that is not blank; returns its length without the
    // trailing blanks, 0 with line_end saying why when there is none.
    int NextLine(char* line, int& line_number);
    // Stores the records from the current one (line, len) to the end-of-file record
    // or the end of the file.
    bool ReadRecords(char* line, int len, int line_number);
    bool RefuseRecord(int line_number, const char* reason);
    bool RefuseText(const char* reason);
    bool RefuseAddress(int line_number, int64_t address);
    // Send range of a raw binary image: 0x1000 to the file's last byte.
    bool BinarySendRange();
    // Line number of the first line of the raw image that reads like an Intel HEX
    // record, or 0.
    int HexRecordInBinary() const;
    // Fixes the send range, header bytes, length bytes and checksum after a load.
    bool Derive(int lines_read, int bytes_written);
};
