#include "tools/instrument/played_log.h"

#include <gtest/gtest.h>

// What an emulated interface's log gives the decoder: the one device's long messages, in order,
// with their times; everything else left out, and a damaged line refused rather than guessed.
TEST(PlayedLog, KeepsOneDevicesLongMessagesInOrder)
{
    const std::string log = "10 1 open\n"
                            "20 0 long F0AA\r\n" // another device
                            "30 1 refused\n"
                            "200 1 long F00102f7\n"
                            "250 1 short 903C7F\n"
                            "\n"
                            "400 1 long F7\n"
                            "500 1 gone\n";
    std::vector<PlayedMessage> played;
    std::string error;
    ASSERT_TRUE(ReadPlayedLog(log, 1, &played, &error)) << error;
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[0].time_us, 200);
    EXPECT_EQ(played[0].bytes, (std::vector<unsigned char>{0xF0, 0x01, 0x02, 0xF7}));
    EXPECT_EQ(played[1].time_us, 400);
    EXPECT_EQ(played[1].bytes, (std::vector<unsigned char>{0xF7}));
}

TEST(PlayedLog, RefusesALineItCannotRead)
{
    const struct
    {
        const char* log;
        const char* error;
    } cases[] = {
        {"10 1 long F0\nlong F0F7\n", "line 2: not time, device and kind"},
        {"10 1 long\n", "line 1: a long message without whole bytes"},
        {"10 1 long F0F\n", "line 1: a long message without whole bytes"},
        {"10 1 long F0XY\n", "line 1: not hexadecimal"},
    };
    for (const auto& c : cases) {
        std::vector<PlayedMessage> played;
        std::string error;
        EXPECT_FALSE(ReadPlayedLog(c.log, 1, &played, &error)) << c.log;
        EXPECT_EQ(error, c.error) << c.log;
    }
}
