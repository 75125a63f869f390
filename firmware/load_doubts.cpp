#include "firmware/load_doubts.h"

#include <cstdio>

const char kDoubtfulFileText[] = "This file may be incomplete or malformed:";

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
        const std::string lines = std::to_string(load.lines_read) + (load.lines_read == 1 ? " line was" : " lines were");
        doubts.push_back({LoadDoubt::NO_END_RECORD, load.lines_read,
                          "the file has no end-of-file record, so it may have been cut short: " + lines +
                              " read"});
    }
    for (const LoadResult::UndefinedRecord& record : load.undefined_records)
        doubts.push_back({LoadDoubt::UNDEFINED_RECORD, record.line,
                          "line " + std::to_string(record.line) + " holds a record of type " + Hex(record.type, 2) +
                              ", which Intel HEX does not define; its " + std::to_string(record.count) +
                              (record.count == 1 ? " data byte is" : " data bytes are") + " left out"});
    const int more = load.undefined_record_count - int(load.undefined_records.size());
    if (more > 0)
        doubts.push_back({LoadDoubt::UNDEFINED_RECORD, 0,
                          std::to_string(more) + " more " + (more == 1 ? "record" : "records") +
                              " of undefined types carry data that is left out"});
    const bool first = load.header_byte_written[0], second = load.header_byte_written[1];
    if (!first || !second) {
        const std::string which = !first && !second ? "the header bytes at 0x1002 and 0x1003"
                                  : !first          ? "the header byte at 0x1002"
                                                    : "the header byte at 0x1003";
        doubts.push_back({LoadDoubt::HEADER_UNWRITTEN, 0,
                          "no record writes " + which + " (the data begins at " + Hex(load.lowest_address, 4) +
                              "): the header carries 0x00 in " + (!first && !second ? "their" : "its") +
                              " place"});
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
