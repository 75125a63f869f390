#include "transfer/export_format.h"

#include "transfer/midi_file.h"
#include "transfer/update_schedule.h"

#include <algorithm>
#include <cctype>

const ExportFormatChoice& ExportFormatOf(ExportFormat format)
{
    for (const ExportFormatChoice& choice : kExportFormats)
        if (choice.format == format)
            return choice;
    return kExportFormats[0];
}

const ExportFormatChoice* ExportFormatNamed(const std::string& name)
{
    for (const ExportFormatChoice& choice : kExportFormats)
        if (name == choice.name)
            return &choice;
    return nullptr;
}

const ExportFormatChoice* ExportFormatByExtension(const std::string& file_name)
{
    const size_t dot = file_name.find_last_of('.');
    if (dot == std::string::npos || file_name.find_first_of("/\\", dot) != std::string::npos)
        return nullptr;
    std::string extension = file_name.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (extension == ".midi" || extension == ".smf")
        return &ExportFormatOf(ExportFormat::mid);
    for (const ExportFormatChoice& choice : kExportFormats)
        if (extension == choice.extension)
            return &choice;
    return nullptr;
}

ExportFormat ExportFormatForFileName(const std::string& file_name)
{
    const ExportFormatChoice* choice = ExportFormatByExtension(file_name);
    return choice ? choice->format : ExportFormat::syx;
}

ExportedUpdate ExportUpdate(const Firmware& image, ExportFormat format, int packet_size, int interval_ms,
                            int pause_seconds)
{
    const UpdateSchedule schedule = ScheduleUpdate(image, packet_size, interval_ms, pause_seconds);
    ExportedUpdate exported;
    exported.messages = int(schedule.messages.size());
    if (format == ExportFormat::mid) {
        exported.bytes = StandardMidiFile(schedule);
        exported.length_ms = schedule.end_ms;
    } else {
        exported.bytes = schedule.Bytes();
    }
    return exported;
}
