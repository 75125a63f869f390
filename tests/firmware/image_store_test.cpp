#include "tests/firmware/firmware_test_files.h"

using ByteList = std::vector<unsigned char>;

TEST(FirmwareImage, StartsWithNothingToSend)
{
    auto fw = std::make_unique<Firmware>();
    EXPECT_FALSE(fw->loaded);
    EXPECT_FALSE(fw->is_hex);
    EXPECT_EQ(fw->length, 0);
    EXPECT_EQ(fw->position, 0);
    EXPECT_EQ(fw->error_code, 0);
    EXPECT_EQ(fw->checksum, 0u);
    EXPECT_EQ(fw->description, "");
    EXPECT_FALSE(fw->file.IsOpened());
    unsigned char dest[16];
    EXPECT_EQ(fw->get_bytes(dest, 16), 0);
}

// A ten-byte range at 0x1000 holding 0xA0..0xA9, set by hand.
static std::unique_ptr<Firmware> TenBytes()
{
    auto fw = std::make_unique<Firmware>();
    for (int i = 0; i < 10; ++i)
        fw->image[0x1000 + i] = (unsigned char)(0xA0 + i);
    fw->length = 10;
    fw->Restart();
    return fw;
}

TEST(FirmwareImage, GetBytesHandsOutTheRangeOnceInRuns)
{
    auto fw = TenBytes();
    unsigned char dest[256] = {};
    EXPECT_EQ(fw->get_bytes(dest, 256), 10);
    EXPECT_EQ(ByteList(dest, dest + 10),
              (ByteList{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9}));
    EXPECT_EQ(fw->position, 10);
    EXPECT_EQ(fw->get_bytes(dest, 256), 0);
    EXPECT_EQ(fw->position, 10);

    fw->Restart();
    const int runs[] = {4, 4, 2, 0};
    const unsigned char first[] = {0xA0, 0xA4, 0xA8};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(fw->get_bytes(dest, 4), runs[i]);
        if (runs[i] > 0)
            EXPECT_EQ(dest[0], first[i]);
    }
}

TEST(FirmwareImage, GetBytesEdges)
{
    auto fw = TenBytes();
    unsigned char dest[16] = {};
    EXPECT_EQ(fw->get_bytes(dest, 0), 0);
    EXPECT_EQ(fw->get_bytes(dest, -5), 0);
    EXPECT_EQ(fw->position, 0);

    EXPECT_EQ(fw->get_bytes(dest, 9), 9);
    EXPECT_EQ(fw->get_bytes(dest, 16), 1);
    EXPECT_EQ(dest[0], 0xA9);

    fw->length = 0;
    fw->Restart();
    EXPECT_EQ(fw->get_bytes(dest, 16), 0);
}

TEST(FirmwareImage, RestartAfterAFinishedTransferBeginsAt0x1000Again)
{
    auto fw = TenBytes();
    unsigned char dest[256];
    ASSERT_EQ(fw->get_bytes(dest, 256), 10);
    fw->start_address = 0x2000; // whatever a transfer left there
    fw->Restart();
    EXPECT_EQ(fw->start_address, 0x1000);
    EXPECT_EQ(fw->position, 0);
    ASSERT_EQ(fw->get_bytes(dest, 3), 3);
    EXPECT_EQ(ByteList(dest, dest + 3), (ByteList{0xA0, 0xA1, 0xA2}));
}
