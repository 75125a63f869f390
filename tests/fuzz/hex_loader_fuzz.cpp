// Feeds arbitrary files to the loader. Every outcome is checked against a second,
// plain reading of the same bytes (the outcome, the error code, the image), and a
// loaded image against what a transfer takes from it: header bytes, length bytes and
// checksum describe exactly the bytes handed out.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

#include <unistd.h>

#include "firmware/Firmware.h"

#define CHECK(condition)                                                                                     \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "broken rule: %s (line %d)\n", #condition, __LINE__);                       \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (0)

// What a load of the file must come to.
struct Outcome
{
    int code = 0; // error_code; 0 when it loads
    bool hex = false;
    std::string description;
    std::vector<unsigned char> image; // when it loads
    int32_t highest = -1;
};

static int Digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

static int ByteAt(const std::string& line, size_t pos)
{
    return Digit(line[pos]) * 16 + Digit(line[pos + 1]);
}

static bool IsRecord(std::string line)
{
    if (line.size() < 11 || line[0] != ':')
        return false;
    for (size_t i = 1; i < line.size(); ++i)
        if (Digit(line[i]) < 0)
            return false;
    if (line.size() != size_t(11 + 2 * ByteAt(line, 1)))
        return false;
    int sum = 0;
    for (size_t i = 1; i < line.size(); i += 2)
        sum += ByteAt(line, i);
    const int type = ByteAt(line, 7);
    return sum % 256 == 0 && ((type != 2 && type != 4) || ByteAt(line, 1) == 2);
}

static std::string Trimmed(std::string line)
{
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
        line.pop_back();
    return line;
}

static void Expect(const uint8_t* data, size_t size, Outcome& out)
{
    out = Outcome();
    out.image.assign(0x20000, 0);

    // Lines end in LF; a CR is dropped and the character after it taken as it is.
    // A line of 522 characters or more is one the loader cannot hold.
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < size; ++i) {
        char c = char(data[i]);
        if (c == '\r') {
            if (++i == size)
                break;
            c = char(data[i]);
        }
        if (c == '\n')
            lines.emplace_back();
        else
            lines.back() += c;
    }
    if (!lines.empty() && lines.back().empty())
        lines.pop_back(); // after the last LF: the end, not a line

    if (lines.empty() || lines[0].empty() || lines[0].size() > 521) {
        out.code = 1;
        return;
    }
    if (lines[0].compare(0, 3, "\xEF\xBB\xBF") == 0)
        lines[0].erase(0, 3); // a byte order mark is not part of the line
    size_t n = 0;
    const bool signed_file = lines[0].compare(0, 16, "ORVANE-TARVIN-01") == 0;
    if (signed_file) {
        const std::string& first = lines[0];
        if (first.size() > 17) {
            size_t keep = first.size() - 17;
            if (keep > 237) {
                keep = 237;
                for (int k = 0; k < 3 && keep > 0 && (first[17 + keep] & 0xC0) == 0x80; ++k)
                    --keep;
            }
            out.description = first.substr(17, keep);
        }
        for (n = 1; n < lines.size() && lines[n].size() <= 521 && Trimmed(lines[n]).empty(); ++n) {
        }
        if (n == lines.size()) {
            out.code = 5;
            return;
        }
        if (lines[n].size() > 521) {
            out.code = 4;
            return;
        }
    }

    const std::string& head = lines[n];
    if (!(head.size() >= 3 && head[0] == ':' && Digit(head[1]) >= 0 && Digit(head[2]) >= 0)) {
        if (signed_file) {
            out.code = 4;
            return;
        }
        // Raw binary: file byte k at address k, sent from 0x1000 to the last.
        const size_t read = std::min(size, size_t(0x20000));
        // Text with an Intel HEX record on a line of its own is refused, not sent raw.
        bool holds_record = false;
        for (size_t at = 0; at + 9 <= read && !holds_record; ++at)
            holds_record =
                (at == 0 || data[at - 1] == '\n') && data[at] == ':' &&
                std::all_of(data + at + 1, data + at + 9, [](uint8_t c) { return Digit(char(c)) >= 0; });
        if (holds_record)
            out.code = 4;
        else if (read - 1 > 0xFCFD)
            out.code = 3;
        else if (read - 1 < 0x1000)
            out.code = 5;
        std::copy(data, data + read, out.image.begin());
        out.highest = int32_t(read) - 1;
        return;
    }

    out.hex = true;
    int64_t base = 0;
    for (; n < lines.size(); ++n) {
        if (lines[n].size() > 521) {
            out.code = 4;
            return;
        }
        const std::string line = Trimmed(lines[n]);
        if (line.empty())
            continue;
        if (!IsRecord(line)) {
            out.code = 4;
            return;
        }
        const int count = ByteAt(line, 1);
        const int address = ByteAt(line, 3) * 256 + ByteAt(line, 5);
        const int type = ByteAt(line, 7);
        if (type == 1)
            break;
        if (type == 2)
            base = int64_t(ByteAt(line, 9) * 256 + ByteAt(line, 11)) * 16;
        if (type == 4)
            base = int64_t(ByteAt(line, 9) * 256 + ByteAt(line, 11)) * 65536;
        if (type != 0)
            continue;
        for (int i = 0; i < count; ++i) {
            const int64_t a = base + address + i;
            if (a == 0xFCFF)
                continue;
            if (a < 0x1000 || a > 0xFCFD) {
                out.code = a < 0x1000 ? 2 : 3;
                return;
            }
            out.image[size_t(a)] = (unsigned char)ByteAt(line, 9 + 2 * size_t(i));
            out.highest = std::max(out.highest, int32_t(a));
        }
    }
    if (out.highest < 0x1000)
        out.code = 5;
}

// The loader's console lines would cost more than the load itself.
class Discard : public std::streambuf
{
protected:
    int overflow(int c) override { return c == EOF ? 0 : c; }
};

static std::string input_path;

static void RemoveInput()
{
    if (!input_path.empty())
        unlink(input_path.c_str());
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string pattern = (std::filesystem::temp_directory_path() / "hex_loader_fuzz.XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        std::perror("mkstemp");
        std::abort();
    }
    close(fd);
    input_path = name.data();
    std::atexit(RemoveInput);

    static Discard discard;
    if (!std::getenv("TARVIN_FUZZ_VERBOSE"))
        std::cout.rdbuf(&discard);
    return 0;
}

// One image for the whole run, as in the application: each load follows another.
static Firmware* const firmware = new Firmware();

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(input_path.c_str(), "wb");
    CHECK(f != nullptr);
    CHECK(size == 0 || std::fwrite(data, 1, size, f) == size);
    CHECK(std::fclose(f) == 0);

    const bool ok = firmware->LoadHexFile(input_path.c_str());

    static Outcome expected;
    Expect(data, size, expected);
    CHECK(firmware->error_code == expected.code);
    CHECK(ok == (expected.code == 0));
    CHECK(!firmware->file.IsOpened());
    CHECK(firmware->description.size() <= 237);
    if (expected.code != 1)
        CHECK(firmware->description == expected.description);
    if (!ok) {
        CHECK(!firmware->loaded);
        CHECK(firmware->error_code >= 1 && firmware->error_code <= 5);
        return 0;
    }

    CHECK(firmware->loaded);
    CHECK(firmware->is_hex == expected.hex);
    CHECK(firmware->start_address == 0x1000);
    CHECK(firmware->position == 0);
    CHECK(firmware->length >= 0 && firmware->length <= 60670);
    CHECK(firmware->length == expected.highest - 0x1000 + 1);
    CHECK(firmware->hdr_byte_1 == firmware->image[0x1002]);
    CHECK(firmware->hdr_byte_2 == firmware->image[0x1003]);
    CHECK(firmware->hdr_byte_1 == expected.image[0x1002]);
    CHECK(firmware->hdr_byte_2 == expected.image[0x1003]);

    // Hand the image out the way a transfer does, in packets of a size the input picks.
    static const int sizes[] = {64, 128, 256, 1};
    const int packet = sizes[size % 4];
    static std::vector<unsigned char> sent;
    std::vector<unsigned char> chunk(packet);
    sent.clear();
    firmware->Restart();
    while (int n = firmware->get_bytes(chunk.data(), packet)) {
        CHECK(n > 0 && n <= packet);
        sent.insert(sent.end(), chunk.begin(), chunk.begin() + n);
        CHECK(sent.size() <= size_t(firmware->length));
    }
    CHECK(sent.size() == size_t(firmware->length));
    CHECK(firmware->position == firmware->length);
    CHECK(firmware->get_bytes(chunk.data(), packet) == 0);

    uint32_t sum = 0;
    for (unsigned char b : sent)
        sum += b;
    CHECK(((~sum) & 0xFFFF) == (firmware->checksum & 0xFFFF));

    const int length = firmware->length;
    CHECK(firmware->image[0x1004] == ((length >> 8) & 0xFF));
    CHECK(firmware->image[0x1005] == (length & 0xFF));
    if (length > 4)
        CHECK(sent[4] == ((length >> 8) & 0xFF));
    if (length > 5)
        CHECK(sent[5] == (length & 0xFF));

    // The bytes themselves, with the length in its two places.
    expected.image[0x1004] = (unsigned char)(length >> 8);
    expected.image[0x1005] = (unsigned char)length;
    CHECK(std::equal(sent.begin(), sent.end(), expected.image.begin() + 0x1000));
    return 0;
}
