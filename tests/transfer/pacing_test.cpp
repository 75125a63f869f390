#include <gtest/gtest.h>

#include "transfer/pacing.h"
#include "transfer/packet.h"
#include "transfer/progress.h"

TEST(Pacing, EstimateOfWholeTransfers)
{
    const struct
    {
        long length;
        int size;
        int interval;
        long messages;
        long long ms;
        const char* text;
    } cases[] = {
        // The largest image at the settings the window offers.
        {60670, 256, 250, 237, 59750, "about 1 min 0 s"},
        {60670, 256, 150, 237, 35850, "about 36 s"},
        {60670, 128, 250, 474, 119000, "about 1 min 59 s"},
        {60670, 64, 500, 948, 475000, "about 7 min 55 s"},
        // Exact multiples, a short last message, the smallest images.
        {768, 256, 250, 3, 1250, "about 1 s"},
        {1000, 256, 250, 4, 1500, "about 2 s"},
        {8, 64, 150, 1, 450, "less than 1 s"},
        {0, 256, 150, 0, 300, "less than 1 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " bytes, " << c.size << " / " << c.interval);
        EXPECT_EQ(DataMessageCount(c.length, c.size), c.messages);
        EXPECT_EQ(NominalTransferMs(c.length, c.size, c.interval), c.ms);
        EXPECT_EQ(DurationText(NominalTransferMs(c.length, c.size, c.interval)), c.text);
    }
}

TEST(Pacing, DurationsRoundToTheNearestSecond)
{
    const struct
    {
        long long ms;
        const char* text;
    } cases[] = {
        {0, "less than 1 s"},          {499, "less than 1 s"},       {500, "about 1 s"},
        {8400, "about 8 s"},           {59499, "about 59 s"},        {59500, "about 1 min 0 s"},
        {60000, "about 1 min 0 s"},    {479499, "about 7 min 59 s"}, {479500, "about 8 min 0 s"},
        {3600000, "about 60 min 0 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(DurationText(c.ms), c.text);
        // Time left and time taken round the same way: one moment, the same words everywhere.
        const std::string span = c.ms < 500 ? c.text : c.text + 6; // without "about "
        EXPECT_EQ(TookText(c.ms), "Took " + span);
        EXPECT_EQ(MessageProgressText(3, 9, c.ms), "Message 3 of 9, " + std::string(c.text) + " left");
    }
}

// 31,250 baud at 10 bits a byte: a full 256-byte message (521 bytes) takes 166.72 ms.
TEST(Pacing, OnlyTheFastestFullPacketsOutrunAMidiCable)
{
    EXPECT_EQ(DataMessageBytes(256), 521);
    EXPECT_EQ(DataMessageBytes(64), 137);
    for (int size : {64, 128, 256})
        for (int interval : {150, 250, 500}) {
            SCOPED_TRACE(testing::Message() << size << " / " << interval);
            const bool too_fast = size == 256 && interval == 150;
            EXPECT_EQ(TooFastForMidiCable(size, interval), too_fast);
            EXPECT_EQ(MidiCableWarning(size, interval).empty(), !too_fast);
        }
    EXPECT_EQ(MidiCableWarning(256, 150), "USB only: too fast for a 5-pin MIDI cable. "
                                          "For a MIDI cable, choose 250 ms or 128-byte packets.");
    // At the edge: 521 bytes need more than 166 ms and less than 167 ms; 25 bytes exactly 8 ms.
    EXPECT_TRUE(TooFastForMidiCable(256, 166));
    EXPECT_FALSE(TooFastForMidiCable(256, 167));
    EXPECT_FALSE(TooFastForMidiCable(8, 8));
    EXPECT_TRUE(TooFastForMidiCable(8, 7));
}
