// Feeds arbitrary bytes to the loader's reader in memory. Every outcome is checked
// against a second, plain reading of the same bytes (the outcome, the error code, the
// image), and a loaded image against what a transfer takes from it: header bytes,
// length bytes and checksum describe exactly the bytes handed out. One input in 64 is
// also written to a file and loaded through LoadHexFile, which must come to the same.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

#include "tests/fuzz/hex_reading.h"

// The loader's console lines would cost more than the load itself.
class Discard : public std::streambuf
{
protected:
    int overflow(int c) override { return c == EOF ? 0 : c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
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

// The file path's reading of the same bytes, for one input in 64.
static Firmware* const from_file = new Firmware();

static void CheckFilePathAgrees(const uint8_t* data, size_t size, bool ok)
{
    FILE* f = std::fopen(input_path.c_str(), "wb");
    CHECK(f != nullptr);
    CHECK(size == 0 || std::fwrite(data, 1, size, f) == size);
    CHECK(std::fclose(f) == 0);

    const bool file_ok = from_file->LoadHexFile(input_path.c_str());
    CHECK(file_ok == ok);
    CHECK(!from_file->file.IsOpened());
    CHECK(from_file->error_code == firmware->error_code);
    CHECK(from_file->loaded == firmware->loaded);
    CHECK(from_file->description == firmware->description);
    CHECK(std::memcmp(from_file->image, firmware->image, sizeof firmware->image) == 0);
    if (ok) {
        CHECK(from_file->is_hex == firmware->is_hex);
        CHECK(from_file->length == firmware->length);
        CHECK(from_file->checksum == firmware->checksum);
        CHECK(from_file->hdr_byte_1 == firmware->hdr_byte_1);
        CHECK(from_file->hdr_byte_2 == firmware->hdr_byte_2);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const bool ok = firmware->LoadHexData(data, size);

    static unsigned inputs = 0;
    if (++inputs % 64 == 0)
        CheckFilePathAgrees(data, size, ok);

    static Outcome expected;
    Expect(data, size, expected);
    CHECK(firmware->error_code == expected.code);
    CHECK(ok == (expected.code == 0));
    CHECK(!firmware->file.IsOpened());
    CHECK(firmware->description.size() <= 237);
    if (expected.code != 1)
        CHECK(firmware->description == expected.description);
    if (!ok) {
        CHECK(firmware->warnings.empty());
        CHECK(!firmware->loaded);
        CHECK(firmware->error_code >= 1 && firmware->error_code <= 6);
        return 0;
    }

    CHECK(firmware->loaded);
    CHECK(firmware->is_hex == expected.hex);
    const auto said = [](LoadWarning::Kind kind) {
        return std::any_of(firmware->warnings.begin(), firmware->warnings.end(),
                           [kind](const LoadWarning& w) { return w.kind == kind; });
    };
    CHECK(said(LoadWarning::OVERWRITTEN) == expected.overwritten);
    CHECK(said(LoadWarning::AFTER_END) == expected.after_end);
    CHECK(firmware->start_address == 0x1000);
    CHECK(firmware->position == 0);
    CHECK(firmware->length >= 0 && firmware->length <= 60670);
    CHECK(firmware->length == expected.highest - 0x1000 + 1);
    CHECK(firmware->hdr_byte_1 == firmware->image[0x1002]);
    CHECK(firmware->hdr_byte_2 == firmware->image[0x1003]);
    CHECK(firmware->hdr_byte_1 == expected.image[0x1002]);
    CHECK(firmware->hdr_byte_2 == expected.image[0x1003]);

    // Hand the image out the way a transfer does, in packets of a size the input picks
    // (an odd one too, so that runs end anywhere).
    static const int sizes[] = {64, 128, 256, 37};
    const int packet = sizes[size % 4];
    static std::vector<unsigned char> sent(0x20000 + 256);
    size_t total = 0;
    firmware->Restart();
    while (int n = firmware->get_bytes(sent.data() + total, packet)) {
        CHECK(n > 0 && n <= packet);
        total += size_t(n);
        CHECK(total <= size_t(firmware->length));
    }
    CHECK(total == size_t(firmware->length));
    CHECK(firmware->position == firmware->length);
    unsigned char after[256];
    CHECK(firmware->get_bytes(after, packet) == 0);

    uint32_t sum = 0;
    for (size_t i = 0; i < total; ++i)
        sum += sent[i];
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
    CHECK(std::memcmp(sent.data(), expected.image.data() + 0x1000, total) == 0);
    return 0;
}
