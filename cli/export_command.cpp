#include <iostream>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/image_file.h"
#include "cli/json_lines.h"
#include "cli/options.h"
#include "firmware/Firmware.h"
#include "platform/files.h"
#include "transfer/settings_choices.h"
#include "transfer/terminal_text.h"
#include "transfer/transfer.h"
#include "transfer/transfer_output.h"
#include "transfer/translation.h"

// Keeps every message the engine hands over, in order.
class RecordingOutput : public TransferOutput
{
public:
    std::vector<unsigned char> bytes;
    int messages = 0;
    void Send(const std::vector<unsigned char>& message) override
    {
        bytes.insert(bytes.end(), message.begin(), message.end());
        ++messages;
    }
    void Close() override {}
};

// What a transfer at `packet_size` sends, run by the same engine with no waiting.
static RecordingOutput TransferBytes(const Firmware& image, int packet_size)
{
    RecordingOutput output;
    TransferEngine engine;
    engine.settings.packet_size = packet_size;
    TransferStep step = engine.Start(image, output);
    while (step.next_delay_ms >= 0)
        step = engine.Tick();
    return output;
}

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
                                      {TerminalText(failure.path), failure.why}));
    case ReplaceFailure::CANNOT_WRITE_IN:
        throw CommandError(EXIT_SENDING, FormatText(Tr(N_("cannot write in %s: %s")),
                                                    {TerminalText(failure.path), failure.why}));
    case ReplaceFailure::CANNOT_WRITE:
        break;
    }
    throw CommandError(EXIT_SENDING,
                       FormatText(Tr(N_("cannot write %s: %s")), {TerminalText(failure.path), failure.why}));
}

int ExportCommand(const Options& options, JsonLines* json)
{
    const bool to_standard_output = options.output == "-";
    // Replacing the firmware file with its messages would lose it.
    if (!to_standard_output && SameFile(FilePath(options.file), FilePath(options.output)))
        throw CommandError(EXIT_USAGE, FormatText(Tr(N_("-o %s is the firmware file itself")),
                                                  {TerminalText(options.output)}));
    const LoadResult load = LoadImage(options.file);
    PrintImageWarnings(load);
    const Firmware& image = *load.image;
    const RecordingOutput transfer = TransferBytes(image, options.packet_size);
    if (to_standard_output) {
        if (const std::string error = WriteStandardOutput(transfer.bytes); !error.empty())
            throw CommandError(EXIT_SENDING, FormatText(Tr(N_("cannot write standard output: %s")), {error}));
        // Standard output holds the messages alone.
        std::cerr << FormatText(
                         Tr(N_("Wrote %s messages (%s bytes) for %s firmware bytes in %s-byte packets to "
                               "standard output.")),
                         {std::to_string(transfer.messages), std::to_string(transfer.bytes.size()),
                          std::to_string(image.length), std::to_string(options.packet_size)})
                  << std::endl;
        return 0;
    }
    WriteExport(options.output, transfer.bytes);
    if (json)
        json->Write(JsonObject("export")
                        .Text("file", options.file)
                        .Text("output", options.output)
                        .Number("packet_size", options.packet_size)
                        .Number("length", image.length)
                        .Number("messages", transfer.messages)
                        .Number("bytes", static_cast<long long>(transfer.bytes.size()))
                        .Texts("warnings", WarningTexts(load)));
    std::cout
        << FormatText(Tr(N_("Wrote %s messages (%s bytes) for %s firmware bytes in %s-byte packets to %s.")),
                      {std::to_string(transfer.messages), std::to_string(transfer.bytes.size()),
                       std::to_string(image.length), std::to_string(options.packet_size),
                       TerminalText(options.output)})
        << "\n"
        << FormatText(Tr(N_("Send them with at least the transfer's interval (%s ms) between messages, e.g. "
                            "amidi -p PORT -s %s -i %s")),
                      {ChoiceValues(kIntervalChoices, ", ", Tr(N_(" or "))), TerminalText(options.output),
                       std::to_string(kDefaultIntervalMs)})
        << std::endl;
    return 0;
}
