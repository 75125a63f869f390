// Feeds arbitrary bytes to the loader's reader in memory. Every outcome is checked
// against a second, plain reading of the same bytes (the outcome, the error code, the
// image), and a loaded image against what a transfer takes from it: header bytes,
// length bytes and checksum describe exactly the bytes handed out. One input in 64 is
// also written to a file and loaded from its path, which must come to the same.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "firmware/hex_loader.h"

#define CHECK(condition)                                                                                     \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "broken rule: %s (line %d)\n", #condition, __LINE__);                       \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (0)

#include "tests/fuzz/hex_reading.h"

static std::string input_path;
static int input_fd = -1; // open for the whole run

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
    input_fd = fd;
    input_path = name.data();
    std::atexit(RemoveInput);
    return 0;
}

// One loader for the whole run, as in the application: each load follows another.
static HexLoader* const loader = new HexLoader();

// The file path's reading of the same bytes, for one input in 64.
static HexLoader* const file_loader = new HexLoader();

static void CheckFilePathAgrees(const uint8_t* data, size_t size, const LoadResult& load)
{
    // Rewritten in place and cut to size, never emptied and closed: a file system like ext4
    // writes such a file out to the disk, which cost more than all the rest of a run.
    CHECK(size == 0 || pwrite(input_fd, data, size, 0) == ssize_t(size));
    CHECK(ftruncate(input_fd, off_t(size)) == 0);

    const LoadResult from_file = file_loader->LoadFile(input_path.c_str());
    CHECK(from_file.loaded() == load.loaded());
    CHECK(from_file.refusal.code == load.refusal.code);
    CHECK(from_file.refusal.reason == load.refusal.reason);
    CHECK(from_file.refusal.line == load.refusal.line);
    CHECK(from_file.console == load.console);
    if (load.loaded()) {
        const Firmware& a = *from_file.image;
        const Firmware& b = *load.image;
        CHECK(from_file.is_hex == load.is_hex);
        CHECK(a.bytes == b.bytes);
        CHECK(a.description == b.description);
        CHECK(a.length == b.length);
        CHECK(a.checksum == b.checksum);
        CHECK(a.hdr_byte_1 == b.hdr_byte_1);
        CHECK(a.hdr_byte_2 == b.hdr_byte_2);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const LoadResult load = loader->LoadData(data, size);
    const bool ok = load.loaded();
    if (std::getenv("TARVIN_FUZZ_VERBOSE"))
        std::fwrite(load.console.data(), 1, load.console.size(), stdout);

    static unsigned inputs = 0;
    if (++inputs % 64 == 0)
        CheckFilePathAgrees(data, size, load);

    static Outcome expected;
    Expect(data, size, expected);
    CHECK(static_cast<int>(load.refusal.code) == expected.code);
    CHECK(ok == (expected.code == 0));
    if (!ok) {
        CHECK(load.warnings.empty());
        CHECK(static_cast<int>(load.refusal.code) >= 1 && static_cast<int>(load.refusal.code) <= 6);
        // A refused file's console is its reason alone.
        CHECK(load.console == (load.refusal.reason.empty() ? "" : load.refusal.reason + "\n"));
        return 0;
    }

    const Firmware& firmware = *load.image;
    CHECK(firmware.description.size() <= 237);
    CHECK(firmware.description == expected.description);
    CHECK(load.is_hex == expected.hex);
    const auto said = [&load](LoadWarning::Kind kind) {
        return std::any_of(load.warnings.begin(), load.warnings.end(),
                           [kind](const LoadWarning& w) { return w.kind == kind; });
    };
    CHECK(said(LoadWarning::OVERWRITTEN) == expected.overwritten);
    CHECK(said(LoadWarning::AFTER_END) == expected.after_end);
    CHECK(said(LoadWarning::END_WITH_DATA) == expected.end_with_data);
    CHECK(load.data_records_after_end == expected.records_after_end);
    CHECK(load.data_bytes_after_end == expected.bytes_after_end);
    CHECK(firmware.start_address == 0x1000);
    CHECK(firmware.length >= 1 && firmware.length <= 60670);
    CHECK(firmware.length == expected.highest - 0x1000 + 1);
    CHECK(firmware.bytes.size() == size_t(firmware.length));
    CHECK(firmware.hdr_byte_1 == expected.image[0x1002]);
    CHECK(firmware.hdr_byte_2 == expected.image[0x1003]);

    // Hand the image out the way a transfer does, in packets of a size the input picks
    // (an odd one too, so that runs end anywhere).
    static const int sizes[] = {64, 128, 256, 37};
    const int packet = sizes[size % 4];
    static std::vector<unsigned char> sent(0x20000 + 256);
    size_t total = 0;
    while (int n = firmware.bytes_at(int32_t(total), sent.data() + total, packet)) {
        CHECK(n > 0 && n <= packet);
        total += size_t(n);
        CHECK(total <= size_t(firmware.length));
    }
    CHECK(total == size_t(firmware.length));
    unsigned char after[256];
    CHECK(firmware.bytes_at(int32_t(total), after, packet) == 0);

    uint32_t sum = 0;
    for (size_t i = 0; i < total; ++i)
        sum += sent[i];
    CHECK(((~sum) & 0xFFFF) == (firmware.checksum & 0xFFFF));

    const int length = firmware.length;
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
