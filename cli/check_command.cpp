#include <cstdio>
#include <iostream>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/image_file.h"
#include "cli/json_lines.h"
#include "cli/options.h"
#include "firmware/Firmware.h"
#include "transfer/pacing.h"
#include "transfer/settings_choices.h"
#include "transfer/terminal_text.h"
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

static JsonObject CheckObject(const std::string& file, const LoadResult& load)
{
    const Firmware& fw = *load.image;
    std::vector<JsonObject> estimates;
    for (const SettingChoice& packet : kPacketSizeChoices)
        for (const SettingChoice& interval : kIntervalChoices)
            estimates.push_back(
                JsonObject()
                    .Number("packet_size", packet.value)
                    .Number("interval_ms", interval.value)
                    .Number("data_messages", DataMessageCount(fw.length, packet.value))
                    .Number("messages", TransferMessageCount(fw.length, packet.value))
                    .Number("sending_ms", SendingMs(fw.length, packet.value, interval.value))
                    .Flag("midi_cable_ok", !TooFastForMidiCable(packet.value, interval.value)));
    JsonObject check("check");
    check.Text("file", file)
        .Text("format", load.is_hex ? "intel_hex" : "raw_binary")
        .Number("length", fw.length)
        .Number("start_address", fw.start_address)
        .Number("end_address", fw.start_address + fw.length - 1)
        .Numbers("header_bytes", {fw.hdr_byte_1 & 0xFF, fw.hdr_byte_2 & 0xFF})
        .Number("checksum", fw.checksum & 0xFFFF);
    if (fw.description.empty())
        check.Null("signature_text");
    else
        check.Text("signature_text", fw.description);
    check.Number("completion_pause_ms", shipped_completion_pause_seconds * 1000LL)
        .Objects("estimates", estimates)
        .Texts("warnings", WarningTexts(load))
        .Texts("doubts", DoubtTexts(load));
    return check;
}

int CheckCommand(const Options& options, JsonLines* json)
{
    const LoadResult load = LoadImage(options.file);
    const Firmware& fw = *load.image;
    if (json)
        json->Write(CheckObject(options.file, load));
    std::cout << "File:          " << TerminalText(options.file) << "\n"
              << "Format:        " << (load.is_hex ? "Intel HEX" : "raw binary") << "\n"
              << "Length:        " << fw.length << " bytes\n"
              << "Send range:    " << Hex(unsigned(fw.start_address), 4) << " to "
              << Hex(unsigned(fw.start_address + fw.length - 1), 4) << "\n"
              << "Header bytes:  " << Hex(unsigned(fw.hdr_byte_1) & 0xFF, 2) << " "
              << Hex(unsigned(fw.hdr_byte_2) & 0xFF, 2) << "\n"
              << "Checksum:      " << Hex(fw.checksum & 0xFFFF, 4) << "\n";
    if (!fw.description.empty())
        std::cout << "Signature text: " << TerminalText(fw.description) << "\n";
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
        std::cout << "* " << kMidiCableNote << "\n";
    std::cout << std::flush;
    PrintImageWarnings(load);
    if (!DoubtTexts(load).empty())
        std::cerr << "tarvin-send: send refuses this file (status " << EXIT_DOUBTFUL_FILE
                  << ") unless given --send-anyway" << std::endl;
    return 0;
}
