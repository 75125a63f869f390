#include "tests/firmware/firmware_test_files.h"

using ByteList = std::vector<unsigned char>;

TEST(FirmwareImage, StartsWithNothingToSend)
{
    const Firmware fw;
    EXPECT_TRUE(fw.empty());
    EXPECT_EQ(fw.length, 0);
    EXPECT_EQ(fw.start_address, 0x1000);
    EXPECT_EQ(fw.checksum, 0u);
    EXPECT_EQ(fw.description, "");
    unsigned char dest[16];
    EXPECT_EQ(fw.bytes_at(0, dest, 16), 0);
}

// A ten-byte range at 0x1000 holding 0xA0..0xA9, set by hand.
static Firmware TenBytes()
{
    Firmware fw;
    for (int i = 0; i < 10; ++i)
        fw.bytes.push_back((unsigned char)(0xA0 + i));
    fw.length = 10;
    return fw;
}

TEST(FirmwareImage, BytesAtHandsOutRunsOfTheRange)
{
    const Firmware fw = TenBytes();
    EXPECT_FALSE(fw.empty());
    unsigned char dest[256] = {};
    EXPECT_EQ(fw.bytes_at(0, dest, 256), 10);
    EXPECT_EQ(ByteList(dest, dest + 10),
              (ByteList{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9}));

    const int runs[] = {4, 4, 2, 0};
    const unsigned char first[] = {0xA0, 0xA4, 0xA8};
    int32_t offset = 0;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const int n = fw.bytes_at(offset, dest, 4);
        ASSERT_EQ(n, runs[i]);
        if (n > 0)
            EXPECT_EQ(dest[0], first[i]);
        offset += n;
    }
}

TEST(FirmwareImage, BytesAtEdges)
{
    Firmware fw = TenBytes();
    unsigned char dest[16] = {};
    const struct
    {
        int32_t offset;
        int max;
        int count;
    } cases[] = {{0, 0, 0}, {0, -5, 0}, {-1, 4, 0}, {9, 16, 1}, {10, 16, 0}, {1 << 30, 16, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + " " + std::to_string(c.max));
        EXPECT_EQ(fw.bytes_at(c.offset, dest, c.max), c.count);
    }
    // A length past the bytes held never reads beyond them; one of 0 has nothing to send.
    fw.length = 12;
    EXPECT_EQ(fw.bytes_at(8, dest, 16), 2);
    fw.length = 0;
    EXPECT_TRUE(fw.empty());
    EXPECT_EQ(fw.bytes_at(0, dest, 16), 0);
}

TEST(FirmwareImage, AtReadsByAddress)
{
    const Firmware fw = TenBytes();
    EXPECT_EQ(fw.at(0x1000), 0xA0);
    EXPECT_EQ(fw.at(0x1009), 0xA9);
    EXPECT_EQ(fw.at(0x100A), 0);
    EXPECT_EQ(fw.at(0x0FFF), 0);
}
