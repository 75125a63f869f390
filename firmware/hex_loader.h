#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

#include "firmware/Firmware.h"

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

// Why a file gives no image.
struct LoadRefusal
{
    LoadError code = LoadError::LOAD_OK;
    // In the words of the console lines that say it, one per line; empty where the load
    // said nothing (a file that cannot be opened).
    std::string reason;
    int line = 0; // the file's line it is about; 0 where there is none
    // Why the file could not be opened or read, in the system's own words and the user's
    // language ("No such file or directory"); empty where the system gave none, and for
    // every other refusal. Never on the console: the load said nothing of it.
    std::string system_reason;
};

// All a load comes to. Nothing of it has been printed: each front end shows what it wants.
struct LoadResult
{
    std::optional<Firmware> image; // set exactly when the file loaded
    LoadRefusal refusal;           // code LoadError::LOAD_OK exactly when the file loaded
    // The console lines of the load, each ending in '\n': a loaded file's summary with the
    // warnings, or a refused file's reason alone (what was read before a refusal describes
    // an image that is not there).
    std::string console;
    // What a loaded file warns of, in the order found; empty after a refusal.
    std::vector<LoadWarning> warnings;
    // False for a file that could not be opened at all: nothing of it was read.
    bool opened = true;
    bool is_hex = false; // read as Intel HEX, not as a raw binary image
    // Whether the HEX file had an end-of-file record; a file cut off at a line end loads
    // just the same without one.
    bool end_record_seen = false;
    // The lowest and highest data address a HEX file stored; a raw image's last address.
    int32_t lowest_address = 0xFFFF;
    int32_t highest_address = 0;
    // Lines of a HEX file read up to where the records ended, the signature line and
    // blank lines included: the last line read of a file without an end-of-file record.
    int lines_read = 0;
    // Records of a type Intel HEX does not define (above 05) that carry data: their bytes
    // are left out of the image. The first kUndefinedRecordsKept of them, and how many.
    struct UndefinedRecord
    {
        int line;
        int type;
        int count; // data bytes
    };
    static constexpr size_t kUndefinedRecordsKept = 10;
    std::vector<UndefinedRecord> undefined_records;
    int undefined_record_count = 0;
    // Whether a record of a HEX file wrote the header bytes at 0x1002 and 0x1003; a raw
    // image's are always the file's own.
    bool header_byte_written[2] = {true, true};

    bool loaded() const { return image.has_value(); }
};

// Reads Intel HEX (or, failing the format test, a raw binary image) into a Firmware.
// One loader may load any number of files, one at a time; it keeps its buffers between
// loads and nothing of their outcome. A load's own work and memory follow the bytes it
// reads and the image it builds, never the whole address space.
// Nothing here prints or throws (apart from std::bad_alloc).
class HexLoader
{
public:
    HexLoader();
    HexLoader(const HexLoader&) = delete;
    HexLoader& operator=(const HexLoader&) = delete;

    // Reads the file at path, feeding its bytes 128 KiB at a time to the reader of
    // LoadData; a read that fails part-way refuses the file (LoadError::LOAD_CANT_OPEN). The path is text
    // as FilePath takes it: the file system's own bytes on POSIX, never decoded by a
    // locale; UTF-8 on Windows. Only a regular file is read (also behind a symlink);
    // anything else, like a FIFO or a device, is refused with LoadError::LOAD_CANT_OPEN without
    // waiting on it.
    LoadResult LoadFile(const char* path);
    // The same reader on the bytes of a file already in memory; knows nothing of files.
    LoadResult LoadData(const unsigned char* data, size_t size);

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

    // Buffered reading, in slices of at most FIRMWARE_BUFFER_SIZE bytes: from `file` into
    // read_buffer, or straight from the caller's memory in LoadData.
    int FillBuffer(int empty);
    int GetCh(char* c);
    int ReadLine(char* buffer, int max);

    ReadOnlyFile file;
    int32_t buffer_index = 0;
    int64_t buffer_count = 0;
    // Made on the first read of a file, small, and doubled up to FIRMWARE_BUFFER_SIZE as
    // files fill it; loads from memory never need it.
    std::unique_ptr<unsigned char[]> read_buffer;
    size_t read_buffer_size = 0;
    static constexpr size_t kFirstBuffer = 4096;
    // The slice GetCh reads from: read_buffer, or a part of the memory given to LoadData.
    const unsigned char* slice = nullptr;
    const unsigned char* memory = nullptr;
    size_t memory_size = 0;
    size_t memory_used = 0;
    bool read_failed = false;

    // The send range as the records build it, byte a - FIRMWARE_START for address a, up to
    // the highest address stored so far; it becomes the loaded image's bytes.
    std::vector<unsigned char> window;
    // A raw binary image's size, its last address + 1.
    int32_t binary_size = 0;
    std::string description;
    // The outcome of the load in progress.
    LoadResult result;
    // Lines of the five-line reports of records that are not data left out of the console
    // once it holds kConsoleHold bytes: such reports are all a huge file could pile up.
    int64_t console_left_out = 0;
    static constexpr size_t kConsoleHold = 1 << 20;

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

    // Opens path for reading; false for a path that is not a readable regular file.
    bool OpenFile(const char* path);
    // The load proper, on whatever FillBuffer reads from.
    bool Load();
    // Hands the outcome over and leaves nothing of it behind.
    LoadResult Finish(bool ok);
    void PrintText(const char* text, size_t size);
    void Print(const char* text) { PrintText(text, std::char_traits<char>::length(text)); }
    // text followed by a number in decimal, then after
    void Print(const char* text, int64_t number, const char* after = "");
    // A console line that says why the load is refused; it is kept in the refusal too.
    void PrintRefusal(std::string_view text);
    bool Refuse(LoadError code, std::string_view text, int line = 0);
    void Warn(LoadWarning warning);
    // Notes, for the record on `line` storing count bytes at first, which earlier records'
    // bytes it changes; called before the bytes are stored.
    void NoteOverwrites(int line, int64_t first, const unsigned char* bytes, int count);
    // The warning of the record on `line` that gives count bytes at first other values.
    void WarnOfOverwrites(int line, int64_t first, const unsigned char* bytes, int count);
    // Makes the window reach address last, new bytes 0.
    void Reach(int64_t last);
    // Makes written_by hold size entries, new ones 0.
    void ReachWritten(size_t size);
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
    // The first line is none the reader can take: too long, or its lines end in CR alone.
    bool RefuseFirstLine(const unsigned char* head, size_t head_size);
    // The raw binary reader: byte k goes to address k, up to the first slice's size.
    bool LoadBinaryData(size_t size);
    // Takes the send range of the raw binary image at data, 0x1000 to its last byte, into
    // the window; false when there is none.
    bool BinarySendRange(const unsigned char* data);
    // Line number of the first line of the raw binary image at data that reads like an
    // Intel HEX record, or 0.
    int HexRecordInBinary(const unsigned char* data) const;
    // Fixes the send range, header bytes, length bytes and checksum after a load.
    bool Derive(int lines_read, int bytes_written);
};

// One load with a loader of its own, for callers that load now and then.
LoadResult LoadHexFile(const char* path);
LoadResult LoadHexData(const unsigned char* data, size_t size);
