// The messages as the bootloader reads them, byte for byte.
#include <functional>

#include <gtest/gtest.h>

#include "tests/transfer/engine_fixture.h"
#include "tests/instrument/wire_text.h"

// Checks the encoder by comparing whole messages with bytes written out by hand, then full data
// messages of each packet size, the console lines, and the send operations. The builders return a
// message, while the send operations pass one to an output, so the last test runs both on separate
// encoders and compares the results. The encoder carries its sequence number and console pointer
// between calls, so tests set these before building and use a fresh encoder where earlier calls
// must not count.
TEST(PacketEncoder, MessagesAgainstWireBytes)
{
    struct Case
    {
        const char* what;
        // Takes the encoder itself, so a case can set the sequence before it builds.
        std::function<WireBytes(PacketEncoder&)> build;
        const char* wire;
    };
    const auto example = LoadedImage(kExampleImage, 0xFFFFFFDE, 0x03, 0x04);
    auto header_image = LoadedImage(WireBytes(0x1234, 0));
    header_image->hdr_byte_1 = 0x01;
    // Only the low 16 bits of the checksum go out.
    const auto trailer_image = LoadedImage({}, 0xFFFF5A3C);
    // The lambdas capture the images by reference, so the images are declared first and outlive
    // the table.
    const Case cases[] = {
        {"data 12 AB at sequence 1",
         [](PacketEncoder& e) {
             const unsigned char data[] = {0x12, 0xAB};
             e.sequence = 1;
             return e.Data(data, 2);
         },
         "F0 04 05 02 30 31 30 32 31 32 41 42 F7"},
        {"header of 0x1234 bytes", [&](PacketEncoder& e) { return e.Header(*header_image); },
         "F0 04 05 01 30 30 30 36 30 34 30 35 30 31 30 30 31 32 33 34 F7"},
        {"trailer at sequence 4",
         [&](PacketEncoder& e) {
             e.sequence = 4;
             return e.Trailer(*trailer_image);
         },
         "F0 04 05 03 30 34 30 32 35 41 33 43 F7"},
        {"header of the worked example", [&](PacketEncoder& e) { return e.Header(*example); },
         "F0 04 05 01 30 30 30 36 30 34 30 35 30 33 30 34 30 30 30 38 F7"},
        {"upper-case digits, 0xFF and 0x00",
         [](PacketEncoder& e) {
             const unsigned char data[] = {0xCD, 0xEF, 0xFF, 0x00};
             e.sequence = 0xAB;
             return e.Data(data, 4);
         },
         "F0 04 05 02 41 42 30 34 43 44 45 46 46 46 30 30 F7"},
        {"sequence past 255 sends its low byte",
         [](PacketEncoder& e) {
             const unsigned char data[] = {0x7F};
             // 301 is 0x12D; the low byte 2D goes out as the characters 32 44.
             e.sequence = 301;
             return e.Data(data, 1);
         },
         "F0 04 05 02 32 44 30 31 37 46 F7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The header cases expect sequence 00 without setting it, so a sequence left by an earlier
        // case would break them.
        PacketEncoder encoder;
        EXPECT_EQ(c.build(encoder), Bytes(c.wire));
    }
}

TEST(PacketEncoder, FullDataMessagesByPacketSize)
{
    struct Case
    {
        int size;
        const char* count; // as sent
        size_t bytes;      // on the wire
    };
    // Each data byte takes two hex digits, plus nine bytes of framing, sequence and count: 2 x 256
    // + 9 = 521. The count keeps only its low byte, so 256 (0x100) is sent as 00.
    const Case cases[] = {{256, "00", 521}, {128, "80", 265}, {64, "40", 137}};
    // Long enough for the largest size; smaller cases read only its beginning.
    const WireBytes data(256, 0x5A);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        PacketEncoder encoder;
        encoder.sequence = 1;
        const WireBytes message = encoder.Data(data.data(), c.size);
        ASSERT_EQ(message.size(), c.bytes);
        EXPECT_EQ(SequenceAndCount(message), std::string("01") + c.count);
        EXPECT_EQ(Payload(message), WireBytes(c.size, 0x5A));
        EXPECT_EQ(message.back(), 0xF7);
    }
}

TEST(PacketEncoder, ConsoleLinesFollowHeaderAndTrailerOnly)
{
    const auto image = LoadedImage(kExampleImage);
    std::ostringstream console;
    PacketEncoder encoder;
    // Must work with no console set and leave nothing to appear later: the text checked below
    // holds one header line, not two.
    encoder.Header(*image); // no console yet
    encoder.console = &console;
    encoder.Header(*image);
    EXPECT_EQ(console.str(), "Firmware Header:\n");
    encoder.Data(kExampleImage.data(), 8);
    EXPECT_EQ(console.str(), "Firmware Header:\n");
    encoder.Trailer(*image);
    EXPECT_EQ(console.str(), "Firmware Header:\nFirmware Trailer:\n");
}

// The send operations hand over exactly the message the builders make, one each, in
// order; an output's failure comes through to the caller.
TEST(PacketEncoder, SendOperationsHandOverWhatIsBuilt)
{
    const auto image = LoadedImage(kExampleImage);
    PacketEncoder built;
    // A braced list is evaluated left to right, so the builders run in the order of the sends
    // below.
    const std::vector<WireBytes> expected = {built.Header(*image), built.Data(kExampleImage.data(), 8),
                                             built.Trailer(*image)};

    PacketEncoder encoder;
    RecordingOutput output;
    encoder.send_firmware_header(*image, output);
    encoder.send_firmware_data(kExampleImage.data(), 8, output);
    encoder.send_firmware_trailer(*image, output);
    EXPECT_EQ(output.sent, expected);

    RecordingOutput failing;
    // Sends count from 1, so the very first one fails, and the failed message is not recorded.
    failing.fail_on_send = 1;
    EXPECT_ANY_THROW(encoder.send_firmware_header(*image, failing));
    EXPECT_TRUE(failing.sent.empty());
}
