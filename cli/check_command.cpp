/*
 * Loads a firmware file and reports what a transfer of it would take, without sending it.
 * CheckCommand loads the image once and hands the same LoadResult to the JSON writer and to the
 * text printers, so both describe the same bytes with the same estimate functions. The text is
 * laid out by Column and Row, which count terminal columns, not bytes, because labels may be
 * translated. Doubts about the file are reported but leave the exit status at 0.
 */
#include <algorithm>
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
#include "text/terminal_text.h"
#include "transfer/transfer.h"
#include "text/translation.h"

// `digits` is a minimum, filled with zeros: Hex(7, 2) gives 0x07. A longer value is printed whole,
// not cut, so callers mask a byte or a 16-bit checksum first.
static std::string Hex(unsigned value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

// The terminal columns UTF-8 text takes: one a character, two for the wide ones of East
// Asian scripts (a translation's labels).
static size_t TextColumns(const std::string& text)
{
    size_t columns = 0;
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // The lead byte alone tells how many bytes the character has, which is also how far `i`
        // moves on.
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // Keeps the lead byte's payload bits: 5, 4 or 3 of them for 2, 3 or 4 bytes. E6 96 87
        // gives 6, then 0x196, then 0x6587, which lies in 0x2E80 to 0xA4CF and so takes two
        // columns.
        unsigned code = lead < 0x80 ? lead : lead & (0x3F >> (length - 1));
        // The second condition stops at the end of a text cut inside a character; the outer loop
        // then ends too, as `i` passes the size.
        for (size_t k = 1; k < length && i + k < text.size(); ++k)
            code = code << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        columns += (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0xA4CF) ||
                           (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
                           (code >= 0xFF00 && code <= 0xFF60) || (code >= 0xFFE0 && code <= 0xFFE6)
                       ? 2
                       : 1;
        i += length;
    }
    return columns;
}

static std::string Column(std::string text, size_t width)
{
    // A translation as wide as its column still leaves a space before the next.
    const size_t columns = TextColumns(text);
    // The comparison comes before the subtraction because both are unsigned: 10 columns in a width
    // of 8 would wrap to a huge count of spaces.
    text.append(columns < width ? width - columns : 1, ' ');
    return text;
}

static std::string Row(std::string text)
{
    // Column pads the last cell of a line as well; that padding is dropped here.
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text + "\n";
}

static JsonObject CheckObject(const std::string& file, const LoadResult& load)
{
    // The image is dereferenced without a test, here and in PrintSummary, so `load` must hold one.
    const Firmware& fw = *load.image;
    std::vector<JsonObject> estimates;
    // One estimate for each pair of packet size and interval, with the intervals varying fastest,
    // the same order in which PrintEstimates fills its table.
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
    // The end address is the last byte sent, not the one after it: 16 bytes from 0x1000 end at
    // 0x100F. The masks keep the header bytes within 0 to 255 and the checksum within 16 bits.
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

// The file's facts, labels in the user's language and their values in one column; the
// signature's line is its own.
static void PrintSummary(const std::string& file, const LoadResult& load)
{
    const Firmware& fw = *load.image;
    const std::string labels[] = {Tr(N_("File:")),          Tr(N_("Format:")),       Tr(N_("Length:")),
                                  Tr(N_("Send range:")),    Tr(N_("Header bytes:")), Tr(N_("Checksum:")),
                                  Tr(N_("Signature text:"))};
    size_t label_width = 0;
    // Leaves out the seventh label, the signature's, so that a long one does not push the other
    // values to the right. In English the widest of the six is "Header bytes:" with 13 columns,
    // which makes the width 15.
    for (int i = 0; i < 6; ++i)
        label_width = std::max(label_width, TextColumns(labels[i]) + 2);
    // The second bound matters for the signature's label, which had no part in label_width:
    // "Signature text:" has 15 columns and gets 16.
    const auto label = [&](int i) {
        return Column(labels[i], std::max(label_width, TextColumns(labels[i]) + 1));
    };
    std::cout << label(0) << TerminalPath(file) << "\n"
              << label(1) << (load.is_hex ? "Intel HEX" : Tr(N_("raw binary"))) << "\n"
              << label(2) << FormatText(Tr(N_("%s bytes")), {std::to_string(fw.length)}) << "\n"
              << label(3)
              << FormatText(Tr(N_("%s to %s")), {Hex(unsigned(fw.start_address), 4),
                                                 Hex(unsigned(fw.start_address + fw.length - 1), 4)})
              << "\n"
              << label(4) << Hex(unsigned(fw.hdr_byte_1) & 0xFF, 2) << " "
              << Hex(unsigned(fw.hdr_byte_2) & 0xFF, 2) << "\n"
              << label(5) << Hex(fw.checksum & 0xFFFF, 4) << "\n";
    if (!fw.description.empty())
        std::cout << label(6) << TerminalText(fw.description) << "\n";
}

// What the window's estimate says for each setting, a setting too fast for a MIDI cable marked.
static void PrintEstimates(const Firmware& fw)
{
    // The widths 8, 15 and 19 are repeated in the rows below; change them in both places or the
    // headings no longer stand over their values.
    std::string heading = Column(Tr(N_("packet")), 8) + Column(Tr(N_("data messages")), 15);
    for (const SettingChoice& interval : kIntervalChoices)
        heading += Column(FormatText(Tr(N_("%s ms")), {std::to_string(interval.value)}), 19);
    std::cout << "\n"
              << FormatText(
                     Tr(N_("Time of a transfer, (data messages + 3) x interval, then %s s for the instrument "
                           "to finish:")),
                     {std::to_string(shipped_completion_pause_seconds)})
              << "\n"
              << Row(heading);
    bool too_fast = false;
    for (const SettingChoice& packet : kPacketSizeChoices) {
        const int size = packet.value;
        std::string row =
            Column(std::to_string(size), 8) + Column(std::to_string(DataMessageCount(fw.length, size)), 15);
        for (const SettingChoice& choice : kIntervalChoices) {
            const int interval = choice.value;
            const bool cable = TooFastForMidiCable(size, interval);
            // Remembers over the whole table whether a cell got the asterisk, so the note
            // explaining it is printed once, and not at all when no cell has it.
            too_fast = too_fast || cable;
            row += Column(DurationText(SendingMs(fw.length, size, interval)) + (cable ? " *" : ""), 19);
        }
        std::cout << Row(row);
    }
    if (too_fast)
        std::cout << "* " << Tr(kMidiCableNote) << "\n";
}

int CheckCommand(const Options& options, JsonLines* json)
{
    const LoadResult load = LoadImage(options.file);
    if (json)
        json->Write(CheckObject(options.file, load));
    PrintSummary(options.file, load);
    PrintEstimates(*load.image);
    std::cout << std::flush;
    PrintImageWarnings(load);
    if (!DoubtTexts(load).empty())
        std::cerr << "tarvin-send: "
                  << FormatText(Tr(N_("send refuses this file (status %s) unless given --send-anyway")),
                                {std::to_string(EXIT_DOUBTFUL_FILE)})
                  << std::endl;
    // A doubtful file still counts as checked; the status that send would give is named in the
    // message instead.
    return 0;
}
