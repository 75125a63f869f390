#include <cstdio>
#include <iostream>

#include "cli/commands.h"
#include "cli/image_file.h"
#include "cli/options.h"
#include "firmware/Firmware.h"
#include "transfer/pacing.h"
#include "transfer/settings_choices.h"
#include "transfer/transfer.h"

static std::string Hex(unsigned value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

static std::string Column(std::string text, size_t width)
{
    if (text.size() < width)
        text.resize(width, ' ');
    return text;
}

static std::string Row(std::string text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text + "\n";
}

int CheckCommand(const Options& options)
{
    const LoadResult load = LoadImage(options.file);
    const Firmware& fw = *load.image;
    std::cout << "File:          " << options.file << "\n"
              << "Format:        " << (load.is_hex ? "Intel HEX" : "raw binary") << "\n"
              << "Length:        " << fw.length << " bytes\n"
              << "Send range:    " << Hex(unsigned(fw.start_address), 4) << " to "
              << Hex(unsigned(fw.start_address + fw.length - 1), 4) << "\n"
              << "Header bytes:  " << Hex(unsigned(fw.hdr_byte_1) & 0xFF, 2) << " "
              << Hex(unsigned(fw.hdr_byte_2) & 0xFF, 2) << "\n"
              << "Checksum:      " << Hex(fw.checksum & 0xFFFF, 4) << "\n";
    if (!fw.description.empty())
        std::cout << "Signature text: " << fw.description << "\n";
    std::string heading = Column("packet", 8) + Column("data messages", 15);
    for (const SettingChoice& interval : kIntervalChoices)
        heading += Column(std::to_string(interval.value) + " ms", 19);
    // What the window's estimate says for each setting.
    std::cout << "\nTime of a transfer, (data messages + 3) x interval, then " << shipped_completion_pause_seconds
              << " s for the instrument to finish:\n"
              << Row(heading);
    bool too_fast = false;
    for (const SettingChoice& packet : kPacketSizeChoices) {
        const int size = packet.value;
        std::string row =
            Column(std::to_string(size), 8) + Column(std::to_string(DataMessageCount(fw.length, size)), 15);
        for (const SettingChoice& choice : kIntervalChoices) {
            const int interval = choice.value;
            const bool cable = TooFastForMidiCable(size, interval);
            too_fast = too_fast || cable;
            row +=
                Column(DurationText(SendingMs(fw.length, size, interval)) + (cable ? " *" : ""), 19);
        }
        std::cout << Row(row);
    }
    if (too_fast)
        std::cout << "* USB only: too fast for a 5-pin MIDI cable.\n";
    std::cout << std::flush;
    PrintImageWarnings(load);
    return 0;
}
