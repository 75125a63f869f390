/*
 * Tests small helpers of the firmware loader that need no file: hex digit parsing, the device
 * signature string, and the texts that tell a user why a load failed. Each is called directly with
 * literal input, and the tests share no state. For refusals the calls build on each other:
 * RefusalHeadline makes the line, and WithSystemReason then adds to it.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "firmware/device_signature.h"
#include "firmware/hex_loader.h"
#include "firmware/hexdigits.h"
#include "firmware/load_status.h"

TEST(HexDigits, BothCasesAreDigitsAndNothingElse)
{
    for (unsigned char c : {'0', '5', '9', 'A', 'C', 'F', 'a', 'c', 'f'})
        EXPECT_TRUE(ishexdigit(c)) << c;
    // The neighbours of the three digit ranges catch a bound that is off by one: '/' and ':'
    // around 0-9, '@' and 'G' around A-F, '`' and 'g' around a-f. 0xC1 is 'A' with the top bit
    // set.
    for (unsigned char c : {'/', ':', '@', 'G', '`', 'g', ' ', '\r', '\0', '\xC1'})
        EXPECT_FALSE(ishexdigit(c)) << int(c);
}

TEST(HexDigits, Values)
{
    // A character that is no digit counts as 0 but keeps its place: "G1" is 0 * 16 + 1 = 1, "1G"
    // is 1 * 16 + 0 = 16. Only the given number of digits is read, so "123" with 2 gives 0x12 =
    // 18.
    const struct
    {
        const char* text;
        int digits;
        int value;
    } cases[] = {
        {"1A", 2, 26},      {"1a", 2, 26}, {"FF", 2, 255}, {"ff", 2, 255}, {"FCFD", 4, 64765},
        {"fcfd", 4, 64765}, {"G1", 2, 1},  {"1G", 2, 16},  {"123", 2, 18}, {"", 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hextoint(c.text, c.digits), c.value) << c.text;
}

TEST(DeviceSignature, IsWrittenForwardWithANul)
{
    char buffer[20];
    // The filler makes both a missing NUL and a write past the end visible.
    std::memset(buffer, '#', sizeof buffer);
    setDeviceString(buffer);
    // 17 bytes: the 16 characters and their NUL.
    EXPECT_EQ(std::memcmp(buffer, "ORVANE-TARVIN-01", 17), 0);
    EXPECT_EQ(buffer[17], '#');
}

TEST(LoadStatus, TextForEachErrorCode)
{
    EXPECT_EQ(LoadErrorText(LoadError::LOAD_OK), nullptr);
    EXPECT_STREQ(LoadErrorText(LoadError::LOAD_CANT_OPEN), "Error: Can't open file.");
    EXPECT_STREQ(LoadErrorText(LoadError::LOAD_LOW_ADDRESS), "Error: File contains low-address data.");
    EXPECT_STREQ(LoadErrorText(LoadError::LOAD_HIGH_ADDRESS), "Error: File contains high-address data.");
    EXPECT_STREQ(LoadErrorText(LoadError::LOAD_BAD_RECORD), "Error: File contains a bad record.");
    EXPECT_STREQ(LoadErrorText(LoadError::LOAD_NO_DATA), "Error: File contains no firmware data.");
    EXPECT_STREQ(LoadErrorText(LoadError::LOAD_NOT_HEX), "Error: File is not an Intel HEX file.");
    // Values outside the enumeration give null, as LOAD_OK does, so a caller must check before
    // printing.
    EXPECT_EQ(LoadErrorText(static_cast<LoadError>(7)), nullptr);
    EXPECT_EQ(LoadErrorText(static_cast<LoadError>(-1)), nullptr);
}

// Why nothing loaded, in one line, and where the system's reason goes.
TEST(LoadStatus, RefusalHeadlineAndTheSystemsReason)
{
    const struct
    {
        LoadRefusal refusal;
        const char* headline;
        // The reason follows a general text after a space and the load's own text after a colon;
        // an empty reason adds nothing.
        const char* with_reason;
    } cases[] = {
        {{LoadError::LOAD_CANT_OPEN, "", 0, "No such file or directory"},
         "Error: Can't open file.",
         "Error: Can't open file. No such file or directory"},
        {{LoadError::LOAD_CANT_OPEN, "", 0, ""}, "Error: Can't open file.", "Error: Can't open file."},
        {{LoadError::LOAD_CANT_OPEN, "Can't read from file", 0, "Input/output error"},
         "Can't read from file",
         "Can't read from file: Input/output error"},
        {{LoadError::LOAD_HIGH_ADDRESS,
          "Address out of range > 0xFCFD\nRecord on line 3 stores address 64766", 3, ""},
         "Address out of range > 0xFCFD",
         "Address out of range > 0xFCFD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.headline);
        const std::string headline = RefusalHeadline(c.refusal);
        EXPECT_EQ(headline, c.headline);
        EXPECT_EQ(WithSystemReason(headline, c.refusal), c.with_reason);
    }
}
