#pragma once

#include <string>
#include <vector>

#include "text/translation.h"

struct Firmware;

// The forms an update is written to a file in, for another program or a player to send.
enum class ExportFormat
{
    syx, // the messages one after another; the sender keeps the pace
    mid, // a Standard MIDI File: the messages at their times
};

struct ExportFormatChoice
{
    ExportFormat format;
    const char* name;        // as --format takes it
    const char* extension;   // with its dot
    const char* description; // for the file dialog's filter and the shells' completions
};

inline constexpr ExportFormatChoice kExportFormats[] = {
    {ExportFormat::syx, "syx", ".syx", N_("System Exclusive messages")},
    {ExportFormat::mid, "mid", ".mid", N_("Standard MIDI File")},
};

const ExportFormatChoice& ExportFormatOf(ExportFormat format);
// The choice named `name` (as --format takes it); null for none.
const ExportFormatChoice* ExportFormatNamed(const std::string& name);
// The form a file's name asks for by its extension, in any case: .mid, .midi or .smf a
// Standard MIDI File, .syx messages; null for any other name.
const ExportFormatChoice* ExportFormatByExtension(const std::string& file_name);
// The same, with messages for any other name.
ExportFormat ExportFormatForFileName(const std::string& file_name);

// What an exported update holds.
struct ExportedUpdate
{
    std::vector<unsigned char> bytes;
    int messages = 0;
    // Where the form keeps the times (a MIDI file): when the last event is due, in milliseconds.
    long long length_ms = 0;
};

// The update of `image` at these settings, in `format`.
ExportedUpdate ExportUpdate(const Firmware& image, ExportFormat format, int packet_size, int interval_ms,
                            int pause_seconds);
