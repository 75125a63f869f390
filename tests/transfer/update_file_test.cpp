// An update written to a file: the engine's own messages, on its own schedule.
#include <gtest/gtest.h>

#include "tests/transfer/engine_fixture.h"
#include "tests/instrument/wire_text.h"
#include "tests/support/midi_file_reader.h"
#include "transfer/export_format.h"
#include "transfer/midi_file.h"
#include "transfer/update_schedule.h"

namespace {

std::vector<long long> Times(const UpdateSchedule& schedule)
{
    std::vector<long long> times;
    for (const ScheduledMessage& message : schedule.messages)
        times.push_back(message.at_ms);
    return times;
}

} // namespace

TEST(UpdateSchedule, EachMessageAtTheEnginesTime)
{
    const struct
    {
        const char* what;
        int length, packet, interval;
        std::vector<long long> times; // header, data..., trailer
        long long end_ms;             // the close, then the pause
    } cases[] = {
        // The tick that finds the image exhausted sends nothing: the trailer comes one interval later.
        {"one data message", 8, 64, 150, {0, 150, 450}, 600 + 5000},
        {"1000 bytes in 256", 1000, 256, 250, {0, 250, 500, 750, 1000, 1500}, 1750 + 5000},
        {"exactly two packets", 128, 64, 500, {0, 500, 1000, 2000}, 2500 + 5000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto image = LoadedImage(Counting(c.length));
        const UpdateSchedule schedule = ScheduleUpdate(*image, c.packet, c.interval, 5);
        EXPECT_EQ(Times(schedule), c.times);
        EXPECT_EQ(schedule.end_ms, c.end_ms);
        // The messages are the engine's, in its order.
        RecordingOutput engine_output;
        TransferEngine engine;
        engine.settings = {c.packet, 0};
        for (TransferStep step = engine.Start(*image, engine_output); step.next_delay_ms >= 0;)
            step = engine.Tick();
        ASSERT_EQ(schedule.messages.size(), engine_output.sent.size());
        for (size_t i = 0; i < engine_output.sent.size(); ++i)
            EXPECT_EQ(schedule.messages[i].bytes, engine_output.sent[i]) << "message " << i;
    }
    EXPECT_TRUE(ScheduleUpdate(Firmware(), 256, 250, 5).messages.empty());
}

// The worked example's three messages, by hand: header, tempo, each event's delta and length.
TEST(MidiFile, ExampleByteForByte)
{
    const auto image = LoadedImage(kExampleImage, 0xFFFFFFDE, 0x03, 0x04);
    const ExportedUpdate exported = ExportUpdate(*image, ExportFormat::mid, 64, 150, 5);
    const std::vector<unsigned char> expected =
        Bytes("4D 54 68 64 00 00 00 06 00 00 00 01 01 F4 " // MThd, type 0, one track, 500 ticks a quarter
              "4D 54 72 6B 00 00 00 4F "                   // MTrk, 79 bytes
              "00 FF 51 03 07 A1 20 "                      // tempo 500,000 us a quarter: 1 tick = 1 ms
              "00 F0 14 04 05 01 30 30 30 36 30 34 30 35 30 33 30 34 30 30 30 38 F7 "
              "81 16 F0 18 04 05 02 30 31 30 38 30 31 30 32 30 33 30 34 30 30 30 38 30 37 30 38 F7 " // +150
              "82 2C F0 0C 04 05 03 30 32 30 32 46 46 44 45 F7 "                                     // +300
              "A8 1E FF 2F 00"); // +5150: one interval to the close, then 5 s
    EXPECT_EQ(exported.bytes, expected);
    EXPECT_EQ(exported.messages, 3);
    EXPECT_EQ(exported.length_ms, 5600);
    // The .syx form holds the same messages, nothing else.
    std::vector<unsigned char> syx = kExampleHeader;
    syx.insert(syx.end(), kExampleData.begin(), kExampleData.end());
    syx.insert(syx.end(), kExampleTrailer.begin(), kExampleTrailer.end());
    EXPECT_EQ(ExportUpdate(*image, ExportFormat::syx, 64, 150, 5).bytes, syx);
}

// Full messages (a length of two bytes) and times past 16,383 ms (a delta of three bytes).
TEST(MidiFile, ReadBackWholeAtEverySetting)
{
    const auto image = LoadedImage(Counting(FIRMWARE_MAX_LENGTH));
    for (int packet : {64, 256})
        for (int interval : {150, 500}) {
            SCOPED_TRACE(std::to_string(packet) + " bytes, " + std::to_string(interval) + " ms");
            const UpdateSchedule schedule = ScheduleUpdate(*image, packet, interval, 5);
            const MidiFile file = ReadMidiFile(StandardMidiFile(schedule));
            ASSERT_EQ(file.error, "");
            EXPECT_EQ(file.format, 0);
            EXPECT_EQ(file.tracks, 1);
            EXPECT_EQ(file.division, 500);
            EXPECT_EQ(file.bytes_after_track, 0);
            ASSERT_EQ(file.events.size(), schedule.messages.size() + 2);
            EXPECT_EQ(file.events.front().meta_type, 0x51);
            const long long data = (FIRMWARE_MAX_LENGTH + packet - 1) / packet;
            for (size_t i = 0; i < schedule.messages.size(); ++i) {
                const MidiFileEvent& event = file.events[i + 1];
                ASSERT_EQ(event.sysex, schedule.messages[i].bytes) << "message " << i;
                const long long slot = long(i) <= data ? long(i) : data + 2;
                ASSERT_EQ(event.tick, slot * interval) << "message " << i;
            }
            EXPECT_EQ(file.end_tick, (data + 3) * interval + 5000);
        }
}

TEST(ExportFormat, ByNameAndByFileName)
{
    EXPECT_EQ(ExportFormatNamed("mid")->format, ExportFormat::mid);
    EXPECT_EQ(ExportFormatNamed("syx")->format, ExportFormat::syx);
    EXPECT_EQ(ExportFormatNamed("midi"), nullptr);
    const struct
    {
        const char* name;
        ExportFormat format;
    } cases[] = {
        {"Tarvin.mid", ExportFormat::mid},
        {"Tarvin.MIDI", ExportFormat::mid},
        {"a/b.smf", ExportFormat::mid},
        {"Tarvin.syx", ExportFormat::syx},
        {"Tarvin", ExportFormat::syx},
        {"-", ExportFormat::syx},
        {"folder.mid/Tarvin", ExportFormat::syx},
        {"C:\\x.mid\\Tarvin", ExportFormat::syx},
        {"Tarvin.mid.syx", ExportFormat::syx},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExportFormatForFileName(c.name), c.format) << c.name;
    // Only a name that says a form is taken at its word.
    EXPECT_EQ(ExportFormatByExtension("Tarvin.SYX")->format, ExportFormat::syx);
    EXPECT_EQ(ExportFormatByExtension("Tarvin.smf")->format, ExportFormat::mid);
    EXPECT_EQ(ExportFormatByExtension("Tarvin.bin"), nullptr);
    EXPECT_EQ(ExportFormatByExtension("Tarvin"), nullptr);
}
