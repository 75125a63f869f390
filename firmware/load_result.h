#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "firmware/Firmware.h"

// Something a HEX file does that the loader takes as the format has it, but that may not
// be what its maker meant: the image is built all the same, and the user is told.
// Past the first few records that overwrite, one OVERWRITTEN warning sums up the rest: its
// line is the last such record, other_line 0, address -1, and count the records.
struct LoadWarning
{
    enum Kind
    {
        OVERWRITTEN,   // a record puts other values at addresses an earlier record wrote
        AFTER_END,     // lines that are neither blank nor data records follow the end-of-file record
        END_WITH_DATA, // the end-of-file record carries data bytes, which mean nothing
    };
    Kind kind;
    int line;         // the later record; the first such line after the end-of-file record; the end record
    int other_line;   // the earlier record; the end-of-file record; 0
    int64_t address;  // the first address given other values; -1 for the others
    int count;        // bytes given other values; lines; data bytes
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
    // Whether the HEX file had an end-of-file record, and its line; a file cut off at a
    // line end loads just the same without one.
    bool end_record_seen = false;
    int end_record_line = 0;
    // Data records after the end-of-file record, which the image leaves out: sound records
    // of type 00 that carry data (a malformed one is only a line ignored), and their bytes.
    int data_records_after_end = 0;
    int64_t data_bytes_after_end = 0;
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
