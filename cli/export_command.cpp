#include <iostream>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/image_file.h"
#include "cli/json_lines.h"
#include "cli/options.h"
#include "firmware/Firmware.h"
#include "platform/files.h"
#include "transfer/export_format.h"
#include "transfer/pacing.h"
#include "transfer/settings_choices.h"
#include "text/terminal_text.h"
#include "transfer/transfer.h"
#include "text/translation.h"

// Throws CommandError (EXIT_SENDING) when OUT is not replaced: anything but a regular
// file stays as it was, since replacing a device node, a FIFO or a link to either with a
// file of messages destroys it.
static void WriteExport(const std::string& output, const std::vector<unsigned char>& bytes)
{
    const ReplaceFailure failure = ReplaceWholeFile(FilePath(output), bytes);
    switch (failure.reason) {
    case ReplaceFailure::NONE:
        return;
    case ReplaceFailure::NOT_REGULAR:
        throw CommandError(EXIT_SENDING,
                           FormatText(Tr(N_("%s is %s, not a regular file: export writes only a "
                                            "regular file, or standard output with -o -")),
                                      {TerminalPath(failure.path), failure.why}));
    case ReplaceFailure::CANNOT_WRITE_IN:
        throw CommandError(EXIT_SENDING, FormatText(Tr(N_("cannot write in %s: %s")),
                                                    {TerminalPath(failure.path), failure.why}));
    case ReplaceFailure::CANNOT_WRITE:
        break;
    }
    throw CommandError(EXIT_SENDING,
                       FormatText(Tr(N_("cannot write %s: %s")), {TerminalPath(failure.path), failure.why}));
}

// Throws CommandError (EXIT_SENDING) when standard output takes them not; says what went
// out on standard error, as standard output holds the messages alone.
static void ExportToStandardOutput(const Options& options, const Firmware& image,
                                   const ExportedUpdate& transfer)
{
    if (const std::string error = WriteStandardOutput(transfer.bytes); !error.empty())
        throw CommandError(EXIT_SENDING, FormatText(Tr(N_("cannot write standard output: %s")), {error}));
    std::cerr << FormatText(Tr(N_("Wrote %s messages (%s bytes) for %s firmware bytes in %s-byte packets to "
                                  "standard output.")),
                            {std::to_string(transfer.messages), std::to_string(transfer.bytes.size()),
                             std::to_string(image.length), std::to_string(options.packet_size)})
              << std::endl;
}

static JsonObject ExportObject(const Options& options, const LoadResult& load, ExportFormat format,
                               const ExportedUpdate& transfer)
{
    JsonObject object = JsonObject("export")
                            .Text("file", options.file)
                            .Text("output", options.output)
                            .Text("format", ExportFormatOf(format).name)
                            .Number("packet_size", options.packet_size)
                            .Number("interval_ms", options.interval_ms)
                            .Number("length", load.image->length)
                            .Number("messages", transfer.messages)
                            .Number("bytes", static_cast<long long>(transfer.bytes.size()));
    if (format == ExportFormat::mid)
        object.Number("playing_ms", transfer.length_ms);
    return object.Texts("warnings", WarningTexts(load));
}

// What went to OUT, and how it is played or sent from there.
static void ReportExport(const Options& options, const Firmware& image, ExportFormat format,
                         const ExportedUpdate& transfer)
{
    if (format == ExportFormat::mid) {
        std::cout << FormatText(
                         Tr(N_("Wrote %s messages (%s bytes) for %s firmware bytes in %s-byte packets, "
                               "one every %s ms, as a Standard MIDI File to %s.")),
                         {std::to_string(transfer.messages), std::to_string(transfer.bytes.size()),
                          std::to_string(image.length), std::to_string(options.packet_size),
                          std::to_string(options.interval_ms), TerminalPath(options.output)})
                  << "\n"
                  << FormatText(Tr(N_("Played from its start, it takes %s, the pause for the instrument to "
                                      "finish included; the player must send System Exclusive messages.")),
                                {SpanText(transfer.length_ms)})
                  << std::endl;
        return;
    }
    std::cout
        << FormatText(Tr(N_("Wrote %s messages (%s bytes) for %s firmware bytes in %s-byte packets to %s.")),
                      {std::to_string(transfer.messages), std::to_string(transfer.bytes.size()),
                       std::to_string(image.length), std::to_string(options.packet_size),
                       TerminalPath(options.output)})
        << "\n"
        << FormatText(Tr(N_("Send them with at least the transfer's interval (%s ms) between messages, e.g. "
                            "amidi -p PORT -s %s -i %s")),
                      {ChoiceValues(kIntervalChoices, ", ", Tr(N_(" or "))), TerminalPath(options.output),
                       std::to_string(kDefaultIntervalMs)})
        << std::endl;
}

int ExportCommand(const Options& options, JsonLines* json)
{
    const bool to_standard_output = options.output == "-";
    // Replacing the firmware file with its messages would lose it.
    if (!to_standard_output && SameFile(FilePath(options.file), FilePath(options.output)))
        throw CommandError(EXIT_USAGE, FormatText(Tr(N_("-o %s is the firmware file itself")),
                                                  {TerminalPath(options.output)}));
    const LoadResult load = LoadImage(options.file);
    PrintImageWarnings(load);
    const Firmware& image = *load.image;
    const ExportFormat format = options.format.empty() ? ExportFormatForFileName(options.output)
                                                       : ExportFormatNamed(options.format)->format;
    // The pause the instrument needs, whatever a test asks of a transfer.
    const ExportedUpdate transfer = ExportUpdate(image, format, options.packet_size, options.interval_ms,
                                                 shipped_completion_pause_seconds);
    if (to_standard_output) {
        ExportToStandardOutput(options, image, transfer);
        return 0;
    }
    WriteExport(options.output, transfer.bytes);
    if (json)
        json->Write(ExportObject(options, load, format, transfer));
    ReportExport(options, image, format, transfer);
    return 0;
}
