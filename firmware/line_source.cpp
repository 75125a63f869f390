#include "firmware/line_source.h"

#include <algorithm>
#include <cstring>

bool LineSource::OpenFile(const char* path)
{
    // Nothing of a load from memory that ended in an exception stays in the way.
    memory = nullptr;
    return path != nullptr && file.Open(FilePath(path));
}

void LineSource::StartMemory(const unsigned char* data, size_t size)
{
    static const unsigned char nothing = 0;
    memory = data ? data : &nothing;
    memory_size = data ? size : 0;
    memory_used = 0;
}

void LineSource::EndMemory()
{
    memory = nullptr;
    slice = nullptr;
    FillBuffer(1);
}

const unsigned char* LineSource::FirstSlice(size_t* size)
{
    FillBuffer(1);
    read_failed = false;
    FillBuffer(0);
    *size = size_t(buffer_count);
    return slice;
}

int LineSource::FillBuffer(int empty)
{
    if (empty) {
        buffer_count = 0;
        return 0;
    }
    buffer_index = 0;
    if (memory) {
        const size_t left = memory_size - memory_used;
        const size_t n = left < size_t(FIRMWARE_BUFFER_SIZE) ? left : size_t(FIRMWARE_BUFFER_SIZE);
        slice = memory + memory_used;
        memory_used += n;
        buffer_count = int64_t(n);
        return int(n);
    }
    // Whole slices, so that the first one is all a raw binary image can use. The buffer
    // grows to a slice only as the file fills it: a small file needs a small one.
    if (!read_buffer) {
        read_buffer.reset(new unsigned char[kFirstBuffer]);
        read_buffer_size = kFirstBuffer;
    }
    size_t total = 0;
    while (file.IsOpened() && total < size_t(FIRMWARE_BUFFER_SIZE)) {
        if (total == read_buffer_size) {
            std::unique_ptr<unsigned char[]> larger(new unsigned char[2 * read_buffer_size]);
            std::memcpy(larger.get(), read_buffer.get(), total);
            read_buffer = std::move(larger);
            read_buffer_size *= 2;
        }
        const long long n = file.Read(read_buffer.get() + total, read_buffer_size - total);
        if (n < 0) {
            // The data ends here; the load is refused for it afterwards.
            read_failed = true;
            break;
        }
        if (n == 0)
            break;
        total += size_t(n);
    }
    slice = read_buffer.get();
    buffer_count = int64_t(total);
    return int(total);
}

int LineSource::GetCh(char* c)
{
    if (buffer_count == 0)
        FillBuffer(0);
    if (buffer_count == 0)
        return 0;
    *c = char(slice[buffer_index]);
    ++buffer_index;
    --buffer_count;
    return 1;
}

// Where the first CR or LF lies in the n bytes at p; n when there is none. A word at a
// time: each line is searched once, and lines are short.
static size_t FirstBreak(const unsigned char* p, size_t n)
{
    constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    size_t k = 0;
    for (; k + 8 <= n; k += 8) {
        uint64_t word;
        std::memcpy(&word, p + k, 8);
        const uint64_t lf = word ^ (ones * '\n'), cr = word ^ (ones * '\r');
        // The lowest byte flagged is the first that is zero, in either.
        const uint64_t found = ((lf - ones) & ~lf & highs) | ((cr - ones) & ~cr & highs);
        if (found)
            return k + size_t(__builtin_ctzll(found) / 8);
    }
    for (; k < n; ++k)
        if (p[k] == '\n' || p[k] == '\r')
            return k;
    return n;
}

int LineSource::ReadLine(char* buffer, int max)
{
    if (buffer_count == 0)
        FillBuffer(0);
    // The usual line lies whole in the slice, ends in LF or CR LF and holds no other CR:
    // take it in one piece.
    const unsigned char* at = slice + buffer_index;
    const size_t look = size_t(buffer_count) < size_t(max) + 1 ? size_t(buffer_count) : size_t(max) + 1;
    const size_t end = FirstBreak(at, look);
    if (end < look && (at[end] == '\n' || (end + 1 < look && at[end + 1] == '\n'))) {
        const size_t len = end;
        const size_t taken = at[end] == '\n' ? end : end + 1;
        if (len < size_t(max)) {
            std::memcpy(buffer, at, len);
            buffer_index += int32_t(taken + 1);
            buffer_count -= int64_t(taken + 1);
            line_end_ = LINE_READ;
            return int(len);
        }
    }

    int count = 0;
    char c;
    while (count < max) {
        if (!GetCh(&c)) {
            // A last line without a line end is still a line.
            line_end_ = count > 0 ? LINE_READ : LINE_END_OF_DATA;
            return count;
        }
        if (c == '\r' && !GetCh(&c)) {
            line_end_ = LINE_READ;
            return count;
        }
        if (c == '\n') {
            line_end_ = LINE_READ;
            return count;
        }
        buffer[count++] = c;
    }
    line_end_ = LINE_TOO_LONG;
    return 0;
}

int LineSource::NextLine(char* line, int max, int& line_number)
{
    for (;;) {
        int len = ReadLine(line, max);
        if (line_end_ == LINE_END_OF_DATA)
            return 0;
        ++line_number;
        if (line_end_ == LINE_TOO_LONG)
            return 0;
        while (len > 0 && IsBlank(line[len - 1]))
            --len;
        if (len > 0)
            return len;
    }
}

// What may pad a file after its last line: blanks, a DOS end-of-file mark, NULs.
static bool IsFiller(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v' || c == 0x1A || c == 0;
}

static const struct Fillers
{
    bool of[256] = {};
    Fillers()
    {
        for (int c = 0; c < 256; ++c)
            of[c] = IsFiller((unsigned char)c);
    }
} kFillers;

static bool AllFiller(const char* text, int len)
{
    for (int k = 0; k < len; ++k)
        if (!kFillers.of[(unsigned char)text[k]])
            return false;
    return true;
}

int LineSource::NextLineWithContent(char* line, int max, int& line_number)
{
    for (;;) {
        int len = ReadLine(line, max);
        if (line_end_ == LINE_END_OF_DATA)
            return 0;
        ++line_number;
        if (line_end_ == LINE_TOO_LONG) {
            // All of it is skipped, so that the next line is counted as the next.
            const bool content = !AllFiller(line, max);
            if (SkipRestOfLine() || content)
                return max;
            continue;
        }
        while (len > 0 && IsBlank(line[len - 1]))
            --len;
        if (!AllFiller(line, len))
            return len;
    }
}

bool LineSource::SkipRestOfLine()
{
    bool content = false;
    // Padding may come as one huge line: a slice at a time, each byte looked at once.
    while (buffer_count > 0 || FillBuffer(0) > 0) {
        const unsigned char* const at = slice + buffer_index;
        const size_t n = size_t(buffer_count);
        const auto* const lf = static_cast<const unsigned char*>(std::memchr(at, '\n', n));
        const size_t line_part = lf ? size_t(lf - at) : n;
        for (size_t k = 0; k < line_part && !content; ++k)
            content = !kFillers.of[at[k]];
        const size_t taken = lf ? line_part + 1 : n;
        buffer_index += int32_t(taken);
        buffer_count -= int64_t(taken);
        if (lf)
            break;
    }
    return content;
}

bool LinesEndInCrAlone(const unsigned char* head, size_t head_size, size_t longest_line)
{
    const size_t look = std::min(head_size, longest_line + 2);
    const void* cr = std::memchr(head, '\r', look);
    return cr && !std::memchr(head, '\n', look) && static_cast<const unsigned char*>(cr) + 1 < head + look;
}
