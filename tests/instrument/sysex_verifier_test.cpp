#include "tools/instrument/sysex_verifier.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "tests/instrument/wire_text.h"

using Messages = std::vector<std::vector<unsigned char>>;
using std::chrono::milliseconds;

namespace {

// Feeds messages at the given arrival offsets (ms) and ends the input, keeping
// every verdict.
class VerifierTest : public testing::Test
{
protected:
    std::vector<TransferVerdict> Run(const Messages& messages, const std::vector<double>& offsets_ms = {})
    {
        std::vector<TransferVerdict> verdicts;
        const auto start = SysexVerifier::Clock::time_point() + std::chrono::hours(1);
        for (size_t i = 0; i < messages.size(); ++i) {
            const double ms = i < offsets_ms.size() ? offsets_ms[i] : 150.0 * static_cast<double>(i);
            const auto at = start + std::chrono::duration_cast<SysexVerifier::Clock::duration>(
                                        std::chrono::duration<double, std::milli>(ms));
            FeedResult r = verifier_.Feed(messages[i], at);
            verdicts.insert(verdicts.end(), r.verdicts.begin(), r.verdicts.end());
        }
        FeedResult r = verifier_.Finish();
        verdicts.insert(verdicts.end(), r.verdicts.begin(), r.verdicts.end());
        return verdicts;
    }

    static std::vector<std::string> Lines(const std::vector<TransferVerdict>& verdicts)
    {
        std::vector<std::string> lines;
        for (const TransferVerdict& v : verdicts)
            lines.push_back(v.line);
        return lines;
    }

    SysexVerifier verifier_;
};

TEST_F(VerifierTest, WorkedExamplePasses)
{
    std::vector<TransferVerdict> v = Run({kExampleHeader, kExampleData, kExampleTrailer}, {0, 150, 450});
    ASSERT_EQ(v.size(), 1u);
    EXPECT_TRUE(v[0].pass);
    EXPECT_EQ(v[0].line, "PASS: received 8 bytes in 1 data messages, checksum 0xFFDE, "
                         "gaps ms min 150.0 median 150.0 max 150.0");
    EXPECT_EQ(v[0].image, kExampleImage);
    EXPECT_EQ(v[0].checksum, 0xFFDEu);
    EXPECT_EQ(v[0].data_messages, 1);
}

TEST_F(VerifierTest, HeaderNotesItsValues)
{
    FeedResult r = verifier_.Feed(kExampleHeader, SysexVerifier::Clock::now());
    EXPECT_TRUE(r.verdicts.empty());
    EXPECT_EQ(r.notes, std::vector<std::string>{"header: header bytes 0x03 0x04, length 8"});
    EXPECT_TRUE(verifier_.InTransfer());
}

// Each row damages the worked example in one way; offsets count from the F0.
struct Corruption
{
    const char* name;
    std::function<void(Messages&)> damage;
    const char* line;
};

void PrintTo(const Corruption& c, std::ostream* os)
{
    *os << c.name;
}

enum
{
    kHeaderMessage,
    kDataMessage,
    kTrailerMessage
};

static std::function<void(Messages&)> Set(int message, size_t offset, unsigned char value)
{
    return [=](Messages& m) { m[message][offset] = value; };
}

class CorruptionTest : public VerifierTest, public testing::WithParamInterface<Corruption>
{
};

TEST_P(CorruptionTest, FailsWithItsReason)
{
    Messages messages{kExampleHeader, kExampleData, kExampleTrailer};
    GetParam().damage(messages);
    std::vector<TransferVerdict> v = Run(messages);
    ASSERT_EQ(v.size(), 1u) << testing::PrintToString(Lines(v));
    EXPECT_FALSE(v[0].pass);
    EXPECT_EQ(v[0].line, GetParam().line);
}

const Corruption kCorruptions[] = {
    {"BadStart", Set(kDataMessage, 0, 0xF1), "FAIL: message 2: bad frame: starts with 0xF1, not 0xF0"},
    {"BadEnd", Set(kDataMessage, 24, 0x38), "FAIL: message 2: bad frame: ends with 0x38, not 0xF7"},
    {"TooShort", [](Messages& m) { m[kDataMessage] = Bytes("F0 04 05 02 F7"); },
     "FAIL: message 2: bad frame: only 5 bytes"},
    {"WrongManufacturer", Set(kDataMessage, 1, 0x41),
     "FAIL: message 2: wrong manufacturer id 0x41 0x05, expected 0x04 0x05"},
    {"WrongIdOnHeader", Set(kHeaderMessage, 2, 0x06),
     "FAIL: message outside a transfer: wrong manufacturer id 0x04 0x06, expected 0x04 0x05"},
    {"UnknownCommand", Set(kDataMessage, 3, 0x04), "FAIL: message 2: unknown command 0x04"},
    {"HeaderSequence", Set(kHeaderMessage, 5, '1'), "FAIL: header: sequence 0x01, expected 0x00"},
    {"DataSequence", Set(kDataMessage, 5, '2'), "FAIL: message 2 (data 1): sequence 0x02, expected 0x01"},
    {"TrailerSequence", Set(kTrailerMessage, 5, '1'),
     "FAIL: message 3 (trailer): sequence 0x01, expected 0x02"},
    {"DataRepeated", [](Messages& m) { m.insert(m.begin() + 2, m[kDataMessage]); },
     "FAIL: message 3 (data 2): sequence 0x01, expected 0x02"},
    {"LowerCaseHex", Set(kTrailerMessage, 8, 'f'), "FAIL: message 3: lower-case hex digit 'f' at offset 8"},
    {"NonHexCharacter", Set(kDataMessage, 8, 'G'), "FAIL: message 2: non-hex character 0x47 at offset 8"},
    {"HighBitInBody", Set(kDataMessage, 10, 0x90), "FAIL: message 2: non-hex character 0x90 at offset 10"},
    {"CountMismatch", Set(kDataMessage, 7, '7'), "FAIL: message 2: count 0x07 but 8 bytes present"},
    {"OddCharacterCount", [](Messages& m) { m[kDataMessage].insert(m[kDataMessage].begin() + 24, '0'); },
     "FAIL: message 2: odd number of hex characters (21)"},
    {"HeaderIdentifierBytes", Set(kHeaderMessage, 11, '6'),
     "FAIL: header: identifier bytes 0x04 0x06, expected 0x04 0x05"},
    {"LengthAboveReceived", Set(kHeaderMessage, 19, '9'),
     "FAIL: trailer after 1 data messages: received 8 bytes, header length 9"},
    {"LengthBelowReceived", Set(kHeaderMessage, 19, '7'),
     "FAIL: message 2 (data 1): brings the total to 8 bytes, beyond the header's length 7"},
    {"HeaderByte1", Set(kHeaderMessage, 13, '5'),
     "FAIL: trailer after 1 data messages: image byte 2 is 0x03, header byte 1 is 0x05"},
    {"HeaderByte2", Set(kHeaderMessage, 15, '6'),
     "FAIL: trailer after 1 data messages: image byte 3 is 0x04, header byte 2 is 0x06"},
    {"LengthHighByteInImage", Set(kDataMessage, 17, '1'),
     "FAIL: trailer after 1 data messages: image byte 4 is 0x01, length high byte is 0x00"},
    {"LengthLowByteInImage", Set(kDataMessage, 19, '9'),
     "FAIL: trailer after 1 data messages: image byte 5 is 0x09, length low byte is 0x08"},
    {"TrailerChecksum", Set(kTrailerMessage, 11, 'F'),
     "FAIL: trailer after 1 data messages: checksum 0xFFDF in trailer, 0xFFDE computed over the 8 bytes "
     "received"},
    {"ImageByteChanged", Set(kDataMessage, 9, '2'),
     "FAIL: trailer after 1 data messages: checksum 0xFFDE in trailer, 0xFFDD computed over the 8 bytes "
     "received"},
    {"DataBeforeHeader", [](Messages& m) { m.erase(m.begin()); },
     "FAIL: data message with no header before it"},
    {"MissingTrailer", [](Messages& m) { m.pop_back(); }, "FAIL: no trailer after 1 data messages (8 bytes)"},
};

INSTANTIATE_TEST_SUITE_P(WorkedExample, CorruptionTest, testing::ValuesIn(kCorruptions),
                         [](const testing::TestParamInfo<Corruption>& info) { return info.param.name; });

TEST_F(VerifierTest, HeaderInTheMiddleEndsTheEarlierTransfer)
{
    std::vector<TransferVerdict> v =
        Run({kExampleHeader, kExampleData, kExampleHeader, kExampleData, kExampleTrailer});
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].line, "FAIL: no trailer after 1 data messages (8 bytes)");
    EXPECT_TRUE(v[1].pass) << v[1].line;
    EXPECT_EQ(v[1].image, kExampleImage);
}

TEST_F(VerifierTest, RestOfAFailedTransferIsIgnoredUntilTheNextHeader)
{
    Messages messages{kExampleHeader, kExampleData, kExampleData,   kExampleTrailer,
                      kExampleHeader, kExampleData, kExampleTrailer};
    messages[1][5] = '3'; // wrong sequence on the first data message
    std::vector<TransferVerdict> v = Run(messages);
    ASSERT_EQ(v.size(), 2u) << testing::PrintToString(Lines(v));
    EXPECT_EQ(v[0].line, "FAIL: message 2 (data 1): sequence 0x03, expected 0x01");
    EXPECT_TRUE(v[1].pass) << v[1].line;
}

TEST_F(VerifierTest, MessagesAfterACompletedTransferAreStray)
{
    std::vector<TransferVerdict> v = Run({kExampleHeader, kExampleData, kExampleTrailer, kExampleTrailer});
    ASSERT_EQ(v.size(), 2u);
    EXPECT_TRUE(v[0].pass);
    EXPECT_EQ(v[1].line, "FAIL: trailer message with no header before it");
}

// Images shorter than the six bytes that repeat the header's values: only the
// bytes present are compared.
TEST_F(VerifierTest, ShortImages)
{
    struct Case
    {
        Messages messages;
        const char* line;
    } cases[] = {
        {{Message(0x01, "0006"
                        "0405"
                        "0000"
                        "0000"),
          Message(0x03, "0102"
                        "FFFF")},
         "PASS: received 0 bytes in 0 data messages, checksum 0xFFFF, gaps ms none"},
        {{Message(0x01, "0006"
                        "0405"
                        "0399"
                        "0003"),
          Message(0x02, "0103"
                        "010203"),
          Message(0x03, "0202"
                        "FFF9")},
         "PASS: received 3 bytes in 1 data messages, checksum 0xFFF9, gaps ms min 150.0 median 150.0 max "
         "150.0"},
    };
    for (const Case& c : cases) {
        std::vector<TransferVerdict> v = Run(c.messages);
        ASSERT_EQ(v.size(), 1u);
        EXPECT_EQ(v[0].line, c.line);
    }
}

// 256 image bytes: 00 00 00 00 01 00 then zeros; header bytes 00 00, length 0x0100, sum 1.
static const std::string kFullBody = "0000"
                                     "0000"
                                     "0100" +
                                     std::string(500, '0');

TEST_F(VerifierTest, FullDataMessageCarriesCountZero)
{
    std::vector<TransferVerdict> v = Run({Message(0x01, "0006"
                                                        "0405"
                                                        "0000"
                                                        "0100"),
                                          Message(0x02, "0100" + kFullBody),
                                          Message(0x03, "0202"
                                                        "FFFE")});
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].line, "PASS: received 256 bytes in 1 data messages, checksum 0xFFFE, "
                         "gaps ms min 150.0 median 150.0 max 150.0");
}

TEST_F(VerifierTest, DataMessageSizeLimits)
{
    const auto header = Message(0x01, "0006"
                                      "0405"
                                      "0000"
                                      "0200");
    EXPECT_EQ(Lines(Run({header, Message(0x02, "0100")})),
              std::vector<std::string>{"FAIL: message 2 (data 1): carries no bytes"});
    EXPECT_EQ(Lines(Run({header, Message(0x02, "0101" + kFullBody + "00")})),
              std::vector<std::string>{"FAIL: message 2 (data 1): carries 257 bytes, at most 256"});
}

// 300 one-byte data messages: sequence numbers wrap after FF, and the trailer
// carries 301 mod 256. Image: 00 00 00 00 01 2C then zeros, sum 45.
TEST_F(VerifierTest, SequenceWrapsAfter256DataMessages)
{
    Messages messages{Message(0x01, "0006"
                                    "0405"
                                    "0000"
                                    "012C")};
    std::vector<double> offsets{0};
    for (int k = 1; k <= 300; ++k) {
        char sequence[3];
        std::snprintf(sequence, sizeof sequence, "%02X", k % 256);
        const char* byte = k == 5 ? "01" : k == 6 ? "2C" : "00";
        messages.push_back(Message(0x02, std::string(sequence) + "01" + byte));
        offsets.push_back(150.0 * k + (k % 2 ? 2 : 0));
    }
    messages.push_back(Message(0x03, "2D02"
                                     "FFD2"));
    EXPECT_EQ(messages[256][4], '0'); // data message 256 carries "00"
    EXPECT_EQ(messages[256][5], '0');

    std::vector<TransferVerdict> v = Run(messages, offsets);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].line, "PASS: received 300 bytes in 300 data messages, checksum 0xFFD2, "
                         "gaps ms min 148.0 median 150.0 max 152.0");
    EXPECT_EQ(v[0].gaps_ms.size(), 300u);
}

// Messages held by a stalled MIDI service come out together; a bootloader still writing the
// one before misses the next. With a minimum gap set, a message sooner than it fails.
TEST_F(VerifierTest, MessagesSoonerThanTheMinimumGapFail)
{
    struct Case
    {
        const char* what;
        double minimum_ms;
        std::vector<double> offsets_ms; // header, data, trailer
        const char* line;               // the start of the verdict
    };
    const Case cases[] = {
        {"no minimum: bunched messages pass", 0, {0, 0.0, 0.1}, "PASS:"},
        {"paced", 50, {0, 150, 300}, "PASS:"},
        {"exactly the minimum", 50, {0, 50, 100}, "PASS:"},
        {"data bunched with the header",
         50,
         {0, 0.0, 150},
         "FAIL: message 2 (data 1): came 0.0 ms after the message before, sooner than the 50 ms the "
         "bootloader "
         "takes to write one"},
        {"trailer bunched with the data",
         50,
         {0, 150, 160},
         "FAIL: message 3 (trailer): came 10.0 ms after the message before, sooner than the 50 ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        verifier_ = SysexVerifier();
        verifier_.SetMinimumGap(c.minimum_ms);
        const std::vector<TransferVerdict> v =
            Run({kExampleHeader, kExampleData, kExampleTrailer}, c.offsets_ms);
        ASSERT_EQ(v.size(), 1u) << testing::PrintToString(Lines(v));
        EXPECT_EQ(v[0].line.rfind(c.line, 0), 0u) << v[0].line;
    }
}

} // namespace
