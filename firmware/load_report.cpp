#include "firmware/load_report.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

void LoadReport::Start()
{
    // Finish leaves the result as new: only a load cut short by std::bad_alloc leaves any of it.
    if (in_progress_)
        result_ = LoadResult();
    in_progress_ = true;
    not_data_left_out_ = 0;
}

LoadResult LoadReport::Finish(bool ok)
{
    if (!ok) {
        result_.image.reset();
        result_.console.assign(result_.refusal.reason);
        if (!result_.console.empty())
            result_.console += '\n';
        result_.warnings.clear();
    }
    LoadResult done = std::move(result_);
    result_ = LoadResult();
    in_progress_ = false;
    return done;
}

void LoadReport::Number(std::string_view text, int64_t number, std::string_view after)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    result_.console.append(text.data(), text.size());
    result_.console.append(digits, size_t(end - digits));
    Line(after);
}

void LoadReport::NotData(const char* line, int len, int type, int count, int address)
{
    if (result_.console.size() >= kConsoleHold) {
        not_data_left_out_ += 5;
        return;
    }
    // Five lines for each such record: no temporaries.
    Line(std::string_view(line, size_t(len)));
    Number("Can't write type = ", type);
    Number("  num_bytes = ", count);
    Number("  address   = ", address);
    Number("  type      = ", type);
}

void LoadReport::NotDataLeftOut()
{
    if (not_data_left_out_ > 0)
        Number("Lines left out about records that are not data: ", not_data_left_out_);
}

void LoadReport::AddressLines()
{
    Number("Lowest Address  = ", result_.lowest_address);
    Number("Highest Address = ", result_.highest_address);
}

void LoadReport::ImageLines(int lines_read, int bytes_written, int32_t length, uint32_t checksum)
{
    Number("Read  ", lines_read, " lines.");
    Number("Wrote  ", bytes_written, " bytes.");
    Number("Loaded ", length, " bytes.");
    Number("Checksum ", checksum & 0xFFFF, " bytes.");
}

static std::string HexAddress(int64_t address)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%04llX", (unsigned long long)address);
    return text;
}

void LoadReport::Warn(LoadWarning warning)
{
    const std::string line = "Warning: " + warning.text;
    Line(line);
    result_.warnings.push_back(std::move(warning));
}

void LoadReport::WarnOverwritten(int line, int earlier_line, int64_t address, int count)
{
    const std::string bytes_of = count == 1
                                     ? "1 byte of line " + std::to_string(earlier_line) + " at address "
                                     : std::to_string(count) + " bytes of line " +
                                           std::to_string(earlier_line) + ", the first at address ";
    Warn({LoadWarning::OVERWRITTEN, line, earlier_line, address, count,
          "line " + std::to_string(line) + " writes other values over " + bytes_of + HexAddress(address) +
              "; the later values are kept"});
}

void LoadReport::WarnOverwritesLeftOut(int count, int last_line)
{
    Warn({LoadWarning::OVERWRITTEN, last_line, 0, -1, count,
          std::to_string(count) + " more " + (count == 1 ? "record writes" : "records write") +
              " other values over bytes of earlier records, the last on line " + std::to_string(last_line) +
              "; the later values are kept"});
}

void LoadReport::WarnLinesAfterEnd(int end_line, int first, int last, int count, bool after_data)
{
    const std::string end = " the end-of-file record on line " + std::to_string(end_line);
    // Beside the data records, which are said apart, these are the other lines.
    std::string text = count == 1 ? "line " + std::to_string(first) + (after_data ? " also" : "") +
                                        " follows" + end + " and is ignored"
                                  : std::to_string(count) + (after_data ? " other lines also" : " lines") +
                                        " follow" + end + " and are ignored (lines " + std::to_string(first) +
                                        " to " + std::to_string(last) + ")";
    Warn({LoadWarning::AFTER_END, first, end_line, -1, count, std::move(text)});
}

void LoadReport::WarnEndRecordData(int line, int count)
{
    Warn({LoadWarning::END_WITH_DATA, line, 0, -1, count,
          "the end-of-file record on line " + std::to_string(line) + " carries " + std::to_string(count) +
              (count == 1 ? " data byte, which is ignored" : " data bytes, which are ignored")});
}

void LoadReport::RefusalLine(std::string_view text)
{
    Line(text);
    std::string& reason = result_.refusal.reason;
    if (!reason.empty())
        reason += '\n';
    reason += text;
}

bool LoadReport::Refuse(LoadError code, std::string_view text, int line)
{
    RefusalLine(text);
    result_.refusal.code = code;
    result_.refusal.line = line;
    return false;
}

bool LoadReport::RefuseRecord(int line, const char* reason)
{
    // Most fuzzed inputs end here: no temporary strings.
    char text[160];
    const int n = std::snprintf(text, sizeof text, "Bad record on line %d: %s", line, reason);
    const size_t size = n < 0 ? 0 : std::min(size_t(n), sizeof text - 1);
    return Refuse(LoadError::LOAD_BAD_RECORD, std::string_view(text, size), line);
}

bool LoadReport::RefuseNotHex(const char* reason)
{
    return Refuse(LoadError::LOAD_NOT_HEX, reason);
}

bool LoadReport::RefuseAddress(int line, int64_t address)
{
    if (address < FIRMWARE_START)
        Refuse(LoadError::LOAD_LOW_ADDRESS, "Address out of range < 0x1000", line);
    else
        Refuse(LoadError::LOAD_HIGH_ADDRESS, "Address out of range > 0xFCFD", line);
    RefusalLine("Record on line " + std::to_string(line) + " stores address " + std::to_string(address));
    return false;
}

bool LoadReport::RefuseNoData()
{
    return Refuse(LoadError::LOAD_NO_DATA, "No firmware data in file");
}

bool LoadReport::RefuseUnreadable()
{
    return Refuse(LoadError::LOAD_CANT_OPEN, "Can't read from file");
}

bool LoadReport::RefuseRawImage()
{
    return Refuse(LoadError::LOAD_CANT_OPEN, "Can't load file.");
}

bool LoadReport::RefuseRawTooHigh(int32_t last)
{
    RefusalLine("Address out of range > 0xFCFD");
    return Refuse(LoadError::LOAD_HIGH_ADDRESS, "Binary file reaches address " + std::to_string(last));
}

bool LoadReport::RefuseRawTooLow()
{
    RefusalLine("No firmware data in file");
    return Refuse(LoadError::LOAD_NO_DATA,
                  "Binary file ends below address " + std::to_string(FIRMWARE_START));
}
