#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/files.h"

#include "firmware/Firmware.h"

inline bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// The lines of a file, or of bytes already in memory, read in slices of at most
// FIRMWARE_BUFFER_SIZE bytes: the first slice whole (what tells text from a raw image, and
// all of one the raw reader takes), then line by line. Lines end in LF or CR LF; a last
// line without a line end is still a line. One source reads any number of loads, one at
// a time, and keeps its buffer between them.
class LineSource
{
public:
    // How the last ReadLine ended: its 0 alone cannot tell an empty line from the end of
    // the data or from a line too long for the buffer.
    enum LineEnd
    {
        LINE_READ,
        LINE_END_OF_DATA,
        LINE_TOO_LONG
    };

    // Reads from the file at path (text as FilePath takes it); false for a path that is
    // not a readable regular file, with the system's words in Failure().
    bool OpenFile(const char* path);
    void CloseFile() { file.Close(); }
    // Reads from the size bytes at data, which must live until EndMemory.
    void StartMemory(const unsigned char* data, size_t size);
    void EndMemory();
    // A read of the file that failed part-way: the data ended there.
    bool ReadFailed() const { return read_failed; }
    // The system's words on the open or read that failed.
    const std::string& Failure() const { return file.Failure(); }

    // Starts reading from the beginning: the first slice, its size in *size. Only the
    // next ReadLine moves on from it; it stays valid until a read goes past it.
    const unsigned char* FirstSlice(size_t* size);
    // Reads a line of fewer than max characters, without its line end; 0 with line_end
    // saying why when there is none (a line of max characters or more is LINE_TOO_LONG).
    int ReadLine(char* buffer, int max);
    LineEnd line_end() const { return line_end_; }
    // Reads on to the next line that is not blank, counting lines in line_number; returns
    // its length without the trailing blanks, 0 with line_end saying why when there is none.
    int NextLine(char* line, int max, int& line_number);

    // Reads on to the next line that holds anything but filler (blanks, a DOS end-of-file
    // mark, NULs), counting lines in line_number: its length without the trailing blanks,
    // 0 at the end of the data. A line of max characters or more gives max, its first
    // max characters in line, line_end LINE_TOO_LONG, and the rest of it skipped.
    int NextLineWithContent(char* line, int max, int& line_number);

private:
    int FillBuffer(int empty);
    int GetCh(char* c);
    // Reads past the next line end; whether what it read holds anything but filler.
    bool SkipRestOfLine();

    ReadOnlyFile file;
    LineEnd line_end_ = LINE_END_OF_DATA;
    int32_t buffer_index = 0;
    int64_t buffer_count = 0;
    // Made on the first read of a file, small, and doubled up to FIRMWARE_BUFFER_SIZE as
    // files fill it; loads from memory never need it.
    std::unique_ptr<unsigned char[]> read_buffer;
    size_t read_buffer_size = 0;
    static constexpr size_t kFirstBuffer = 4096;
    // The slice GetCh reads from: read_buffer, or a part of the memory given to StartMemory.
    const unsigned char* slice = nullptr;
    const unsigned char* memory = nullptr;
    size_t memory_size = 0;
    size_t memory_used = 0;
    bool read_failed = false;
};

// Whether the first line of head, too long for the reader, is lines that end in CR alone,
// which the reader takes as no line end at all.
bool LinesEndInCrAlone(const unsigned char* head, size_t head_size, size_t longest_line);
