#include "firmware/load_doubts.h"
#include "text/translation.h"

#include <cstdio>

const char kDoubtfulFileText[] = N_("This file may be incomplete or malformed:");

static std::string Hex(int value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, unsigned(value));
    return text;
}

std::vector<LoadDoubt> LoadDoubts(const LoadResult& load)
{
    std::vector<LoadDoubt> doubts;
    // A raw image has no records to judge.
    if (!load.loaded() || !load.is_hex)
        return doubts;
    if (!load.end_record_seen) {
        const char* text =
            load.lines_read == 1
                ? N_("the file has no end-of-file record, so it may have been cut short: %s line "
                     "was read")
                : N_("the file has no end-of-file record, so it may have been cut short: %s lines "
                     "were read");
        doubts.push_back({LoadDoubt::NO_END_RECORD, load.lines_read,
                          FormatText(Tr(text), {std::to_string(load.lines_read)})});
    }
    if (load.data_records_after_end > 0) {
        // A stray end-of-file record cuts the image as surely as a download cut short.
        const char* text =
            load.data_records_after_end > 1
                ? N_("the end-of-file record on line %s is followed by %s data records: their %s data "
                     "bytes are left out")
            : load.data_bytes_after_end > 1
                ? N_("the end-of-file record on line %s is followed by %s data record: its %s data bytes "
                     "are left out")
                : N_("the end-of-file record on line %s is followed by %s data record: its %s data byte is "
                     "left out");
        doubts.push_back({LoadDoubt::DATA_AFTER_END, load.end_record_line,
                          FormatText(Tr(text), {std::to_string(load.end_record_line),
                                                std::to_string(load.data_records_after_end),
                                                std::to_string(load.data_bytes_after_end)})});
    }
    for (const LoadResult::UndefinedRecord& record : load.undefined_records)
        doubts.push_back(
            {LoadDoubt::UNDEFINED_RECORD, record.line,
             FormatText(Tr(record.count == 1 ? N_("line %s holds a record of type %s, which Intel HEX "
                                                  "does not define; its %s data byte is left out")
                                             : N_("line %s holds a record of type %s, which Intel HEX "
                                                  "does not define; its %s data bytes are left out")),
                        {std::to_string(record.line), Hex(record.type, 2), std::to_string(record.count)})});
    const int more = load.undefined_record_count - int(load.undefined_records.size());
    if (more > 0)
        doubts.push_back(
            {LoadDoubt::UNDEFINED_RECORD, 0,
             FormatText(Tr(more == 1 ? N_("%s more record of undefined types carry data that is left out")
                                     : N_("%s more records of undefined types carry data that is left out")),
                        {std::to_string(more)})});
    const bool first = load.header_byte_written[0], second = load.header_byte_written[1];
    if (!first || !second) {
        const char* text =
            !first && !second ? N_("no record writes the header bytes at 0x1002 and 0x1003 (the "
                                   "data begins at %s): the header carries 0x00 in their place")
            : !first          ? N_("no record writes the header byte at 0x1002 (the data begins at %s): the "
                                            "header carries 0x00 in its place")
                              : N_("no record writes the header byte at 0x1003 (the data begins at %s): the "
                                            "header carries 0x00 in its place");
        doubts.push_back(
            {LoadDoubt::HEADER_UNWRITTEN, 0, FormatText(Tr(text), {Hex(load.lowest_address, 4)})});
    }
    return doubts;
}

std::vector<std::string> LoadNoteTexts(const LoadResult& load)
{
    std::vector<std::string> texts;
    for (const LoadDoubt& doubt : LoadDoubts(load))
        texts.push_back(doubt.text);
    if (load.loaded())
        for (const LoadWarning& warning : load.warnings)
            texts.push_back(warning.text);
    return texts;
}
