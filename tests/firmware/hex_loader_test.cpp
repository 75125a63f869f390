#include "tests/firmware/firmware_test_files.h"

#include "firmware/load_status.h"
#include "tests/firmware/refused_files.h"

#include <cstring>
#include <filesystem>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "tests/support/fifo.h"

using ByteList = std::vector<unsigned char>;

// 01..08 at 0x1000..0x1007.
static const char* const kExample = ":081000000102030405060708C4";
static const char* const kEndOfFile = ":00000001FF";
// What the example sends: 0x1004/5 carry the length, 8.
static const ByteList kExampleSent = {0x01, 0x02, 0x03, 0x04, 0x00, 0x08, 0x07, 0x08};

using HexLoader = FirmwareTest;

TEST_F(HexLoader, WorkedExampleSendsLengthBytesAndItsChecksum)
{
    ASSERT_TRUE(Load(Lines({kExample, kEndOfFile})));

    EXPECT_TRUE(fw->loaded);
    EXPECT_TRUE(fw->is_hex);
    EXPECT_EQ(fw->error_code, 0);
    EXPECT_EQ(fw->start_address, 0x1000);
    EXPECT_EQ(fw->length, 8);
    EXPECT_EQ(fw->lowest_address, 0x1000);
    EXPECT_EQ(fw->highest_address, 0x1007);
    EXPECT_EQ(fw->hdr_byte_1, 0x03);
    EXPECT_EQ(fw->hdr_byte_2, 0x04);
    EXPECT_EQ(fw->checksum, 0xFFFFFFDEu);
    EXPECT_EQ(fw->description, "");
    EXPECT_EQ(Sent(), kExampleSent);
    EXPECT_EQ(console, ":00000001FF\n"
                       "Can't write type = 1\n"
                       "  num_bytes = 0\n"
                       "  address   = 0\n"
                       "  type      = 1\n"
                       "Lowest Address  = 4096\n"
                       "Highest Address = 4103\n"
                       "Read  2 lines.\n"
                       "Wrote  8 bytes.\n"
                       "Loaded 8 bytes.\n"
                       "Checksum 65502 bytes.\n");
}

// 0x1000..0x1007 from the example, 09 0A at 0x1008: ten bytes.
static const char* const kSecond = ":02100800090AD3";

struct LineEndCase
{
    const char* name;
    std::string text;
};

TEST_F(HexLoader, LineEndsAndBlankLinesGiveTheSameImage)
{
    const LineEndCase cases[] = {
        {"LF", std::string(kExample) + "\n" + kSecond + "\n"},
        {"CR LF", std::string(kExample) + "\r\n" + kSecond + "\r\n"},
        {"mixed", std::string(kExample) + "\r\n" + kSecond + "\n"},
        {"no line end at the end", std::string(kExample) + "\n" + kSecond},
        {"CR at the very end", std::string(kExample) + "\r\n" + kSecond + "\r"},
        {"blank and lone-CR lines", std::string(kExample) + "\n\n\r\n \t\n" + kSecond + "\n\n"},
        {"CR CR LF", std::string(kExample) + "\r\r\n" + kSecond + "\r\r\n"},
        {"trailing blanks", std::string(kExample) + "  \t\n" + kSecond + " \r\n"},
    };
    const ByteList expected = {0x01, 0x02, 0x03, 0x04, 0x00, 0x0A, 0x07, 0x08, 0x09, 0x0A};
    for (const LineEndCase& c : cases) {
        SCOPED_TRACE(c.name);
        fw = std::make_unique<Firmware>();
        ASSERT_TRUE(Load(c.text)) << console;
        EXPECT_EQ(Sent(), expected);
        EXPECT_EQ(fw->checksum & 0xFFFF, 65481u);
        EXPECT_TRUE(ConsoleHasLine("Read  2 lines.")) << console;
        EXPECT_TRUE(ConsoleHasLine("Wrote  10 bytes.")) << console;
    }
}

TEST_F(HexLoader, LowerCaseFileLoadsLikeItsUpperCaseTwin)
{
    ASSERT_TRUE(Load(":020000020100fb\n:02000000dead73\n:02000200aabb97\n:00000001ff\n"));
    EXPECT_EQ(Sent(), (ByteList{0xDE, 0xAD, 0xAA, 0xBB}));
    EXPECT_EQ(fw->hdr_byte_1, 0xAA);
    EXPECT_EQ(fw->hdr_byte_2, 0xBB);
    const std::string lower = console;

    fw = std::make_unique<Firmware>();
    ASSERT_TRUE(Load(":020000020100FB\n:02000000DEAD73\n:02000200AABB97\n:00000001FF\n"));
    EXPECT_EQ(Sent(), (ByteList{0xDE, 0xAD, 0xAA, 0xBB}));
    EXPECT_EQ(fw->checksum & 0xFFFF, 64783u);
    // Only the echoed record lines differ.
    EXPECT_EQ(console.size(), lower.size());
}

// The largest image, 0x1000..0xFCFD, with byte a & 0xFF at address a.
static std::string LargestImage(int per_record, const std::string& end)
{
    std::string text;
    for (int a = 0x1000; a <= 0xFCFD; a += per_record) {
        ByteList data;
        for (int k = a; k < a + per_record && k <= 0xFCFD; ++k)
            data.push_back((unsigned char)k);
        text += Record(0, a, data) + end;
    }
    return text + kEndOfFile + end;
}

TEST_F(HexLoader, LargestImageFillsTheWholeWindow)
{
    // 16-byte records make a file of about 166 KB, so lines cross the reader's 128 KiB
    // slices; 255-byte records make 521-character lines, the longest there are.
    const struct
    {
        int per_record;
        const char* end;
        const char* read_line;
    } cases[] = {{16, "\n", "Read  3793 lines."}, {255, "\r\n", "Read  239 lines."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.per_record);
        fw = std::make_unique<Firmware>();
        ASSERT_TRUE(Load(LargestImage(c.per_record, c.end))) << console;
        EXPECT_EQ(fw->length, 60670);
        EXPECT_EQ(fw->highest_address, 0xFCFD);
        EXPECT_EQ(fw->hdr_byte_1, 0x02);
        EXPECT_EQ(fw->hdr_byte_2, 0x03);
        EXPECT_EQ(fw->checksum, 0xFF89F69Bu);

        const ByteList sent = Sent();
        ASSERT_EQ(sent.size(), 60670u);
        EXPECT_EQ((ByteList{sent[0], sent[1], sent[2], sent[3], sent[4], sent[5], sent[6]}),
                  (ByteList{0x00, 0x01, 0x02, 0x03, 0xEC, 0xFE, 0x06}));
        EXPECT_EQ(sent[0x1234 - 0x1000], 0x34);
        EXPECT_EQ(sent[60669], 0xFD);
        EXPECT_TRUE(ConsoleHasLine(c.read_line)) << console;
        EXPECT_TRUE(ConsoleHasLine("Wrote  60670 bytes."));
        EXPECT_TRUE(ConsoleHasLine("Loaded 60670 bytes."));
        EXPECT_TRUE(ConsoleHasLine("Checksum 63131 bytes."));
    }
}

struct WindowCase
{
    const char* name;
    std::string text;
    int error_code;
    int length;          // when loaded
    const char* console; // a line the load prints
};

TEST_F(HexLoader, AddressWindowIs0x1000To0xFCFD)
{
    const WindowCase cases[] = {
        {"byte at 0x0FFF", ":010FFF00AA47\n", 2, 0, "Record on line 1 stores address 4095"},
        {"record from 0x0FFF into the window", ":020FFF00AABB8B\n", 2, 0, "Address out of range < 0x1000"},
        {"byte at 0x1000", ":01100000AA45\n", 0, 1, "Checksum 65365 bytes."},
        {"byte at 0xFCFD", ":01FCFD00AA5C\n", 0, 60670, "Checksum 64875 bytes."},
        {"byte at 0xFCFE", ":01FCFE00AA5B\n", 3, 0, "Record on line 1 stores address 64766"},
        {"byte at 0xFCFF after data", ":01100000AA45\n:01FCFF00AA5A\n", 0, 1, "Wrote  1 bytes."},
        {"byte at 0xFD00", ":01FD0000AA58\n", 3, 0, "Address out of range > 0xFCFE"},
        {"16 bytes at 0xFCF0", ":10FCF000A0A1A2A3A4A5A6A7A8A9AAABACADAEAF8C\n", 3, 0,
         "Record on line 1 stores address 64766"},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.name);
        fw = std::make_unique<Firmware>();
        EXPECT_EQ(Load(c.text), c.error_code == 0) << console;
        EXPECT_EQ(fw->error_code, c.error_code);
        EXPECT_EQ(fw->loaded, c.error_code == 0);
        if (c.error_code == 0)
            EXPECT_EQ(fw->length, c.length);
        EXPECT_TRUE(ConsoleHasLine(c.console)) << console;
    }
}

TEST_F(HexLoader, RecordCrossingTheTopStoresUpToTheEdge)
{
    EXPECT_FALSE(Load(":10FCF000A0A1A2A3A4A5A6A7A8A9AAABACADAEAF8C\n"));
    EXPECT_EQ(fw->image[0xFCF0], 0xA0);
    EXPECT_EQ(fw->image[0xFCFD], 0xAD);
    EXPECT_EQ(fw->image[0xFCFE], 0x00);
    EXPECT_EQ(console, "Address out of range > 0xFCFE\nRecord on line 1 stores address 64766\n");
}

TEST_F(HexLoader, LengthBytesAreWrittenButNotSentPastAShortRange)
{
    // 0x1000/1 only: 0x1004/5 get 00 02 in the image, outside what is sent and summed.
    ASSERT_TRUE(Load(":02100000DEAD63\n"));
    EXPECT_EQ(Sent(), (ByteList{0xDE, 0xAD}));
    EXPECT_EQ(fw->image[0x1004], 0x00);
    EXPECT_EQ(fw->image[0x1005], 0x02);
    EXPECT_EQ(fw->hdr_byte_1, 0);
    EXPECT_EQ(fw->hdr_byte_2, 0);
    EXPECT_EQ(fw->checksum & 0xFFFF, 65140u);
}

TEST_F(HexLoader, GapsAreSentAsZerosAndTheLaterOfTwoBytesWins)
{
    ASSERT_TRUE(Load(":01100000AA45\n:01100900BB2B\n:01100000BB34\n"));
    EXPECT_EQ(Sent(), (ByteList{0xBB, 0, 0, 0, 0x00, 0x0A, 0, 0, 0, 0xBB}));
    EXPECT_TRUE(ConsoleHasLine("Wrote  3 bytes.")) << console;
}

struct ExtendedCase
{
    const char* name;
    std::string text;
    int error_code;
    ByteList sent;
    const char* console;
};

TEST_F(HexLoader, ExtendedAddressRecordsMoveTheData)
{
    const char* data_at_0 = ":020000001122CB\n"; // 11 22 at offset 0
    const ExtendedCase cases[] = {
        {"linear base 0", std::string(":020000040000FA\n") + kExample + "\n", 0, kExampleSent,
         "Can't write type = 4"},
        {"segment 0x0100 puts offset 0 at 0x1000",
         std::string(":020000020100FB\n") + data_at_0,
         0,
         {0x11, 0x22},
         "Can't write type = 2"},
        {"segment 0x00F0 puts it at 0x0F00",
         std::string(":0200000200F00C\n") + data_at_0,
         2,
         {},
         "Record on line 2 stores address 3840"},
        {"segment 0xF000 puts it at 0xF0000",
         std::string(":02000002F0000C\n") + data_at_0,
         3,
         {},
         "Record on line 2 stores address 983040"},
        {"linear 0x0001 puts it at 0x10000",
         std::string(":020000040001F9\n") + data_at_0,
         3,
         {},
         "Record on line 2 stores address 65536"},
        {"a later record moves the base back",
         ":020000020100FB\n:020010001122BB\n:020000040000FA\n:02100000DEAD63\n",
         0,
         {0xDE, 0xAD, 0, 0, 0x00, 0x12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x11, 0x22},
         "Read  4 lines."},
        {"segment record with one byte",
         std::string(":0100000201FC\n") + kExample + "\n",
         4,
         {},
         "Bad record on line 1: extended address record without 2 data bytes"},
        {"linear record with three bytes",
         std::string(":03000004000000F9\n") + kExample + "\n",
         4,
         {},
         "Bad record on line 1: extended address record without 2 data bytes"},
    };
    for (const ExtendedCase& c : cases) {
        SCOPED_TRACE(c.name);
        fw = std::make_unique<Firmware>();
        EXPECT_EQ(Load(c.text), c.error_code == 0) << console;
        EXPECT_EQ(fw->error_code, c.error_code);
        if (c.error_code == 0)
            EXPECT_EQ(Sent(), c.sent);
        EXPECT_TRUE(ConsoleHasLine(c.console)) << console;
    }
}

TEST_F(HexLoader, OtherRecordTypesAreReportedAndSkipped)
{
    ASSERT_TRUE(Load(Lines({":020000020000FC", kExample, ":0400000300001000E9", ":0400000500001000E7"})));
    EXPECT_EQ(Sent(), kExampleSent);
    EXPECT_EQ(console, ":020000020000FC\n"
                       "Can't write type = 2\n"
                       "  num_bytes = 2\n"
                       "  address   = 0\n"
                       "  type      = 2\n"
                       ":0400000300001000E9\n"
                       "Can't write type = 3\n"
                       "  num_bytes = 4\n"
                       "  address   = 0\n"
                       "  type      = 3\n"
                       ":0400000500001000E7\n"
                       "Can't write type = 5\n"
                       "  num_bytes = 4\n"
                       "  address   = 0\n"
                       "  type      = 5\n"
                       "Lowest Address  = 4096\n"
                       "Highest Address = 4103\n"
                       "Read  4 lines.\n"
                       "Wrote  8 bytes.\n"
                       "Loaded 8 bytes.\n"
                       "Checksum 65502 bytes.\n");
}

TEST_F(HexLoader, EndOfFileRecordStopsReading)
{
    const char* const after[] = {
        ":012000009946\n", // would move the end to 0x2000
        ":0120000099FF\n", // bad checksum
        "\x1A",            // DOS end-of-file mark
        "garbage that is no record\n",
    };
    for (const char* rest : after) {
        SCOPED_TRACE(rest);
        fw = std::make_unique<Firmware>();
        ASSERT_TRUE(Load(Lines({kExample, kEndOfFile}) + rest)) << console;
        EXPECT_EQ(Sent(), kExampleSent);
        EXPECT_TRUE(ConsoleHasLine("Read  2 lines.")) << console;
    }
}

// The device signature, then the text it carries.
static const std::string kSignature = "ORVANE-TARVIN-01";

struct SignatureCase
{
    const char* name;
    std::string first_line;
    std::string description;
};

TEST_F(HexLoader, SignatureLineCarriesTheDescription)
{
    const std::string x237(237, 'x');
    const SignatureCase cases[] = {
        {"16 characters", kSignature, ""},
        {"17 characters", kSignature + " ", ""},
        {"18 characters", kSignature + " A", "A"},
        {"any 17th character", kSignature + ":Tarvin 1.2", "Tarvin 1.2"},
        {"CR LF", kSignature + " Tarvin 1.2\r", "Tarvin 1.2"},
        {"237 characters of text", kSignature + " " + x237, x237},
        {"longer text is capped", kSignature + " " + x237 + "yyyy", x237},
        {"line as long as the longest record", kSignature + " " + std::string(504, 'z'),
         std::string(237, 'z')},
        // A two-byte character across the cap is left out whole, not cut in two.
        {"cap inside a UTF-8 character", kSignature + " " + std::string(236, 'x') + "\xC3\xA9",
         std::string(236, 'x')},
    };
    for (const SignatureCase& c : cases) {
        SCOPED_TRACE(c.name);
        fw = std::make_unique<Firmware>();
        ASSERT_TRUE(Load(c.first_line + "\n" + Lines({kExample, kEndOfFile}))) << console;
        EXPECT_EQ(fw->description, c.description);
        EXPECT_EQ(Sent(), kExampleSent);
        // The signature line is not a record.
        EXPECT_TRUE(ConsoleHasLine("Read  2 lines.")) << console;
    }
}

TEST_F(HexLoader, LinesThatAreNoSignatureAreNotReadAsOurs)
{
    const std::string lines[] = {"ORVANE-TARVIN-02 other model", "orvane-tarvin-01 lower case",
                                 "ORVANE-TARVIN-0"};
    for (const std::string& first : lines) {
        SCOPED_TRACE(first);
        fw = std::make_unique<Firmware>();
        // Not our signature, so not our HEX file: the binary reader takes it, and refuses
        // the records it finds in it.
        EXPECT_FALSE(Load(first + "\n" + Lines({kExample, kEndOfFile})));
        EXPECT_FALSE(fw->is_hex);
        EXPECT_EQ(fw->error_code, 4);
        EXPECT_EQ(fw->description, "");
    }
}

TEST_F(HexLoader, ByteOrderMarkBeforeTheFirstLineIsSkipped)
{
    for (const std::string& start : {std::string(), kSignature + " Tarvin\n"}) {
        fw = std::make_unique<Firmware>();
        ASSERT_TRUE(Load("\xEF\xBB\xBF" + start + Lines({kExample, kEndOfFile})));
        EXPECT_TRUE(fw->is_hex);
        EXPECT_EQ(Sent(), kExampleSent);
    }
}

TEST_F(HexLoader, RefusedFiles)
{
    std::vector<RefusedCase> cases = RefusedFileCases();
    // Its 255-byte records make a first line too long for the line reader.
    cases.push_back({"long records saved as UTF-16 BE", Wide(LargestImage(255, "\r\n"), 2, true), 6,
                     "UTF-16 text: save the file as ASCII"});
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        fw = std::make_unique<Firmware>();
        EXPECT_FALSE(Load(c.text));
        EXPECT_EQ(fw->error_code, c.error_code);
        EXPECT_FALSE(fw->loaded);
        EXPECT_TRUE(ConsoleHasLine(c.console)) << console;
        // The reason handed to callers is what the console said.
        EXPECT_FALSE(fw->refusal.empty());
        EXPECT_NE(console.find(fw->refusal + "\n"), std::string::npos) << fw->refusal;
        EXPECT_FALSE(fw->file.IsOpened());
    }
}

TEST_F(HexLoader, UnopenablePathsChangeNothingAndPrintNothing)
{
    const std::string folder = dir.File("folder.hex");
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    const std::string paths[] = {dir.File("missing.hex"), folder, "", "\xFF\xFE.hex"};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        fw = std::make_unique<Firmware>();
        EXPECT_FALSE(LoadPath(path));
        EXPECT_EQ(fw->error_code, 1);
        EXPECT_FALSE(fw->loaded);
        EXPECT_EQ(console, "");
    }
}

TEST_F(HexLoader, FailedLoadAfterAGoodOneCannotBeSent)
{
    const std::string good = Write("good.hex", Bytes(Lines({kExample, kEndOfFile})));
    const std::string bad = Write("bad.hex", Bytes(":0102000099FF\n"));
    ASSERT_TRUE(LoadPath(good));

    EXPECT_FALSE(LoadPath(bad));
    EXPECT_FALSE(fw->loaded);
    EXPECT_EQ(fw->error_code, 4);
    EXPECT_STREQ(LoadErrorText(fw->error_code), "Error: File contains a bad record.");

    // Loading the good file again makes it sendable again.
    ASSERT_TRUE(LoadPath(good));
    EXPECT_EQ(Sent(), kExampleSent);
}

TEST_F(HexLoader, UnopenableFileKeepsTheEarlierImageReady)
{
    const std::string folder = dir.File("folder");
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    ASSERT_TRUE(Load(Lines({kExample, kEndOfFile})));

    for (const std::string& path : {dir.File("missing.hex"), folder}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(LoadPath(path));
        EXPECT_EQ(fw->error_code, 1);
        EXPECT_TRUE(fw->loaded);
        EXPECT_EQ(fw->length, 8);
        EXPECT_EQ(fw->checksum, 0xFFFFFFDEu);
        EXPECT_EQ(Sent(), kExampleSent);
    }
}

TEST_F(HexLoader, LoadRewindsAnImageHalfSent)
{
    ASSERT_TRUE(Load(Lines({kExample, kEndOfFile})));
    unsigned char chunk[4];
    ASSERT_EQ(fw->get_bytes(chunk, 4), 4);
    ASSERT_TRUE(Load(":021000001122BB\n"));
    EXPECT_EQ(fw->position, 0);
    EXPECT_EQ(fw->get_bytes(chunk, 4), 2);
    EXPECT_EQ(chunk[0], 0x11);
    EXPECT_EQ(chunk[1], 0x22);
}

TEST_F(HexLoader, RawBinaryFileSendsFrom0x1000ToItsLastByte)
{
    // 0x1000..0x1007 hold 01..08, like the worked example.
    std::string bytes = BinaryOf(0x1000);
    for (char b = 1; b <= 8; ++b)
        bytes += b;
    ASSERT_TRUE(Load(bytes, "firmware.bin")) << console;
    EXPECT_FALSE(fw->is_hex);
    EXPECT_EQ(fw->start_address, 0x1000);
    EXPECT_EQ(fw->hdr_byte_1, 0x03);
    EXPECT_EQ(fw->hdr_byte_2, 0x04);
    EXPECT_EQ(Sent(), kExampleSent);
    EXPECT_EQ(console, "Loaded 4104 bytes.\n"
                       "Read  0 lines.\n"
                       "Wrote  0 bytes.\n"
                       "Loaded 8 bytes.\n"
                       "Checksum 65502 bytes.\n");

    fw = std::make_unique<Firmware>();
    ASSERT_TRUE(Load(BinaryOf(0xFCFE), "largest.bin"));
    EXPECT_EQ(fw->length, 60670);
    const ByteList sent = Sent();
    ASSERT_EQ(sent.size(), 60670u);
    EXPECT_EQ(sent[4], 0xEC);
    EXPECT_EQ(sent[5], 0xFE);
    EXPECT_EQ(sent[60669], 0xFD);
    EXPECT_EQ(fw->checksum & 0xFFFF, 63131u);
}

// Raw binary images with text-like parts still load: one byte that is no text is enough.
TEST_F(HexLoader, BinaryImagesThatResembleTextStillLoad)
{
    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"prose with one NUL", Prose().substr(0, 2048) + '\0' + Prose().substr(0, 2100)},
        {"prose with a ^Z before its end", Prose().substr(0, 2048) + "\x1A" + Prose().substr(0, 2100)},
        {"a UTF-16 mark before binary", "\xFF\xFE" + BinaryOf(0x1100).substr(2)},
        {"a UTF-32 mark before binary", std::string("\0\0\xFE\xFF", 4) + BinaryOf(0x1100).substr(4)},
        {"UTF-16 text with a NUL character", Wide(Prose(), 2, false) + std::string(2, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fw = std::make_unique<Firmware>();
        ASSERT_TRUE(Load(c.bytes, "firmware.bin")) << console;
        EXPECT_FALSE(fw->is_hex);
        EXPECT_EQ(fw->length, int(c.bytes.size()) - 0x1000);
        EXPECT_EQ(fw->image[0x1010], (unsigned char)c.bytes[0x1010]);
    }
}

// Anything but a regular file is refused at once, without waiting for a writer.
TEST_F(HexLoader, OnlyRegularFilesAreRead)
{
    const std::string fifo = dir.File("fifo.hex");
    ASSERT_TRUE(MakeFifo(fifo));
    const std::string link_to_fifo = dir.File("link-to-fifo.hex");
    std::filesystem::create_symlink(fifo, link_to_fifo);
    const std::string folder = dir.File("folder.hex");
    std::filesystem::create_directory(folder);

    const std::string socket_path = dir.File("socket.hex");
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socket_path.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 1), 0);

    // A good image first: a refusal at open leaves it ready to send.
    ASSERT_TRUE(Load(Lines({kExample, kEndOfFile})));
    for (const std::string& path :
         {fifo, link_to_fifo, socket_path, std::string("/dev/null"), std::string("/dev/zero"), folder}) {
        SCOPED_TRACE(path);
        FifoWatchdog watchdog(fifo, std::chrono::seconds(5));
        EXPECT_FALSE(LoadPath(path));
        watchdog.Disarm();
        EXPECT_FALSE(watchdog.Fired()) << "the load waited on the FIFO";
        EXPECT_EQ(fw->error_code, 1);
        EXPECT_EQ(console, "");
        EXPECT_TRUE(fw->loaded);
        EXPECT_EQ(Sent(), kExampleSent);
    }
    close(listener);

    // A symlink to a regular file is read as the file.
    const std::string link_to_file = dir.File("link.hex");
    std::filesystem::create_symlink(Write("real.hex", Bytes(":02100000DEAD63\n")), link_to_file);
    ASSERT_TRUE(LoadPath(link_to_file)) << console;
    EXPECT_EQ(Sent(), (ByteList{0xDE, 0xAD}));
}

// The reader in memory takes the bytes as given; the file is read in slices of 128 KiB.
TEST_F(HexLoader, ReaderInMemoryNeedsNoFile)
{
    const std::string text = Lines({kExample, kEndOfFile});
    {
        CoutCapture capture;
        ASSERT_TRUE(fw->LoadHexData(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
        console = capture.Text();
    }
    EXPECT_EQ(Sent(), kExampleSent);
    EXPECT_TRUE(ConsoleHasLine("Checksum 65502 bytes.")) << console;
    EXPECT_FALSE(fw->file.IsOpened());

    CoutCapture capture;
    EXPECT_FALSE(fw->LoadHexData(nullptr, 0));
    EXPECT_EQ(fw->error_code, 5);
    EXPECT_FALSE(fw->loaded);
}
