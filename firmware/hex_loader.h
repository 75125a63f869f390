#pragma once

#include <cstddef>
#include <string>

#include "firmware/Firmware.h"
#include "firmware/image_builder.h"
#include "firmware/line_source.h"
#include "firmware/load_report.h"
#include "firmware/load_result.h"

// Reads Intel HEX (or, failing the format test, a raw binary image) into a Firmware.
// One loader may load any number of files, one at a time; it keeps its buffers between
// loads and nothing of their outcome. A load's own work and memory follow the bytes it
// reads and the image it builds, never the whole address space.
// Nothing here prints or throws (apart from std::bad_alloc).
// Its parts: the lines come from a LineSource (a file or memory), each record is read by
// HexRecord, a raw image by ReadRawImage, the image is built by an ImageBuilder, and a
// LoadReport says all of it; the loader decides the order, the format and the refusals.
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
    static constexpr size_t DESCRIPTION_MAX = 237;

    // Starts the builder on a new image, reads, and gives the result the image's extent
    // however the read ended.
    bool Load();
    // The load proper, on whatever the source reads from.
    bool Read();
    // Stores the records from the current one (line, len) to the end-of-file record
    // or the end of the data.
    bool ReadRecords(char* line, int len, int line_number);
    // Reads the rest of the data after the end-of-file record on `end_line`, into the
    // line buffer `line`: counts the data records there and warns of any other line that
    // is not blank.
    void NoteLinesAfterEnd(char* line, int end_line);
    // The first line is none the reader can take: too long, or its lines end in CR alone.
    bool RefuseFirstLine(const unsigned char* head, size_t head_size);
    // Builds the image from what is stored and reports it.
    bool Derive(int lines_read, int bytes_written);

    LineSource source;
    ImageBuilder builder;
    LoadReport report;
    std::string description;
};

// One load with a loader of its own, for callers that load now and then.
LoadResult LoadHexFile(const char* path);
LoadResult LoadHexData(const unsigned char* data, size_t size);
