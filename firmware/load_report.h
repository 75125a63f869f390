#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "firmware/Firmware.h"
#include "firmware/load_result.h"

// What a load says as it goes: its console lines, its warnings and its refusal, in the
// LoadResult it hands over at the end. Each of the loader's texts is said here. Prints
// nothing.
class LoadReport
{
public:
    // Begins the report of a new load.
    void Start();
    // The outcome of the load in progress, for the loader to fill in.
    LoadResult& result() { return result_; }
    // Hands the outcome over and keeps nothing of it. After a refusal the console is the
    // refusal's reason alone, and there are no warnings and no image: what was read before
    // it describes an image that is not there.
    LoadResult Finish(bool ok);

    // Console lines; each ends in '\n'.
    void Line(std::string_view text)
    {
        result_.console.append(text.data(), text.size());
        result_.console += '\n';
    }
    // text followed by a number in decimal, then after
    void Number(std::string_view text, int64_t number, std::string_view after = {});

    // The five lines of a record that is not data, while the console holds less than
    // kConsoleHold bytes: past that, such reports are all a huge file could pile up, and
    // they are only counted for one line at the end (NotDataLeftOut).
    void NotData(const char* line, int len, int type, int count, int address);
    void NotDataLeftOut();
    // The lowest and highest address a HEX file stored, from the result.
    void AddressLines();
    // The summary of an image built: records read, data bytes written, its length and checksum.
    void ImageLines(int lines_read, int bytes_written, int32_t length, uint32_t checksum);

    // The warnings: a record that gives count bytes of the record on earlier_line other
    // values, the first at address; the records past the first few that do so; lines that
    // are neither blank nor data records after the end-of-file record on end_line (besides
    // data records, with `after_data`); an end-of-file record with count data bytes.
    void WarnOverwritten(int line, int earlier_line, int64_t address, int count);
    void WarnOverwritesLeftOut(int count, int last_line);
    void WarnLinesAfterEnd(int end_line, int first, int last, int count, bool after_data);
    void WarnEndRecordData(int line, int count);

    // The refusals; each returns false, for the loader to return.
    bool Refuse(LoadError code, std::string_view text, int line = 0);
    bool RefuseRecord(int line, const char* reason);
    bool RefuseNotHex(const char* reason);
    bool RefuseAddress(int line, int64_t address);
    bool RefuseNoData();
    bool RefuseUnreadable(); // "Can't read from file"
    bool RefuseRawImage();   // the raw reader read no byte
    bool RefuseRawTooHigh(int32_t last);
    bool RefuseRawTooLow();

private:
    // A console line that says why the load is refused; kept in the refusal too.
    void RefusalLine(std::string_view text);
    void Warn(LoadWarning warning);

    LoadResult result_;
    bool in_progress_ = false; // between Start and Finish
    int64_t not_data_left_out_ = 0;
    static constexpr size_t kConsoleHold = 1 << 20;
};
