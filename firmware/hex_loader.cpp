#include "firmware/Firmware.h"

#include "firmware/device_signature.h"
#include "firmware/hexdigits.h"

#include <cstring>
#include <iostream>

#include <wx/filefn.h>
#include <wx/log.h>

static bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// Why a record line cannot be stored, or nullptr when it is sound.
static const char* RecordFault(const char* line, int len)
{
    if (line[0] != ':')
        return "the line does not begin with ':'";
    if (len < 11)
        return "the line is shorter than a record";
    for (int i = 1; i < len; ++i)
        if (!ishexdigit((unsigned char)line[i]))
            return "a character that is not a hex digit";
    const int count = hextoint(line + 1, 2);
    const int needed = 11 + 2 * count;
    if (len < needed)
        return "the line is shorter than its byte count requires";
    // Also catches records run together by stray CRs.
    if (len > needed)
        return "characters follow the record's checksum";
    unsigned sum = 0;
    for (int i = 1; i < len; i += 2)
        sum += hextoint(line + i, 2);
    if (sum & 0xFF)
        return "checksum mismatch";
    const int type = hextoint(line + 7, 2);
    if ((type == 2 || type == 4) && count != 2)
        return "extended address record without 2 data bytes";
    return nullptr;
}

// How much of the text after the signature to keep. The window decodes it as
// UTF-8, where one cut sequence would lose the whole text.
static size_t DescriptionLength(const char* text, size_t available, size_t max)
{
    if (available <= max)
        return available;
    size_t n = max;
    for (int k = 0; k < 3 && n > 0 && ((unsigned char)text[n] & 0xC0) == 0x80; ++k)
        --n;
    return n;
}

int Firmware::FillBuffer(int empty)
{
    if (empty) {
        buffer_count = 0;
        return 0;
    }
    ssize_t n = file.IsOpened() ? file.Read(read_buffer, sizeof read_buffer) : 0;
    // A read that fails ends the data like the end of the file.
    if (n == wxInvalidOffset || n < 0)
        n = 0;
    buffer_count = n;
    buffer_index = 0;
    return int(n);
}

int Firmware::GetCh(char* c)
{
    if (buffer_count == 0)
        FillBuffer(0);
    if (buffer_count == 0)
        return 0;
    *c = char(read_buffer[buffer_index]);
    ++buffer_index;
    --buffer_count;
    return 1;
}

int Firmware::ReadLine(char* buffer, int max)
{
    int count = 0;
    char c;
    while (count < max) {
        if (!GetCh(&c)) {
            // A last line without a line end is still a line.
            line_end = count > 0 ? LINE_READ : LINE_END_OF_DATA;
            return count;
        }
        if (c == '\r' && !GetCh(&c)) {
            line_end = LINE_READ;
            return count;
        }
        if (c == '\n') {
            line_end = LINE_READ;
            return count;
        }
        buffer[count++] = c;
    }
    line_end = LINE_TOO_LONG;
    return 0;
}

bool Firmware::OpenFile(const char* path)
{
    if (path == nullptr)
        return false;
    const wxString name = wxString::FromUTF8(path);
    // A directory opens on some systems and then fails every read.
    if (name.empty() || wxDirExists(name))
        return false;
    return file.Open(name, wxFile::read);
}

int Firmware::NextLine(char* line, int& line_number)
{
    for (;;) {
        int len = ReadLine(line, LONGEST_LINE + 1);
        if (line_end == LINE_END_OF_DATA)
            return 0;
        ++line_number;
        if (line_end == LINE_TOO_LONG)
            return 0;
        while (len > 0 && IsBlank(line[len - 1]))
            --len;
        if (len > 0)
            return len;
    }
}

bool Firmware::RefuseRecord(int line_number, const char* reason)
{
    file.Close();
    refusal = "Bad record on line " + std::to_string(line_number) + ": " + reason;
    std::cout << refusal << std::endl;
    error_code = LOAD_BAD_RECORD;
    return false;
}

bool Firmware::RefuseAddress(int line_number, int64_t address)
{
    file.Close();
    if (address < FIRMWARE_START) {
        refusal = "Address out of range < 0x1000";
        error_code = LOAD_LOW_ADDRESS;
    } else {
        refusal = "Address out of range > 0xFCFE";
        error_code = LOAD_HIGH_ADDRESS;
    }
    std::cout << refusal << std::endl;
    const std::string where = "Record on line " + std::to_string(line_number) + " stores address " +
                              std::to_string(address);
    std::cout << where << std::endl;
    refusal += "\n" + where;
    return false;
}

bool Firmware::LoadHexFile(const char* path)
{
    // Failures are reported through error_code; keep the toolkit from popping up its own.
    wxLogNull quiet;

    error_code = LOAD_OK;
    refusal.clear();
    end_record_seen = false;
    highest_address = 0;
    lowest_address = 0xFFFF;
    if (!OpenFile(path)) {
        error_code = LOAD_CANT_OPEN;
        return false;
    }

    FillBuffer(1);
    std::memset(image, 0, sizeof image);
    description.clear();
    loaded = false;

    char line[LONGEST_LINE + 1];
    int line_number = 1;
    int len = ReadLine(line, sizeof line);
    if (len == 0) {
        file.Close();
        refusal = "Can't read from file";
        std::cout << refusal << std::endl;
        error_code = LOAD_CANT_OPEN;
        return false;
    }

    // Editors on some systems open a UTF-8 text with a byte order mark.
    if (len >= 3 && std::memcmp(line, "\xEF\xBB\xBF", 3) == 0) {
        len -= 3;
        std::memmove(line, line + 3, size_t(len));
    }

    char signature[17];
    setDeviceString(signature);
    const bool signed_file = len >= 16 && std::memcmp(line, signature, 16) == 0;
    if (signed_file) {
        // The 17th character only separates the signature from the text.
        if (len > 17)
            description.assign(line + 17, DescriptionLength(line + 17, size_t(len) - 17, DESCRIPTION_MAX));
        len = NextLine(line, line_number);
        if (line_end == LINE_END_OF_DATA) {
            file.Close();
            refusal = "No firmware data in file";
            std::cout << refusal << std::endl;
            error_code = LOAD_NO_DATA;
            return false;
        }
        if (line_end == LINE_TOO_LONG)
            return RefuseRecord(line_number, "the line is longer than any record");
    }

    const bool hex = len >= 3 && line[0] == ':' && ishexdigit((unsigned char)line[1]) &&
                     ishexdigit((unsigned char)line[2]);
    if (hex) {
        is_hex = true;
        while (len > 0 && IsBlank(line[len - 1]))
            --len;
        return ReadRecords(line, len, line_number);
    }
    // A signed file is Intel HEX by its own claim; never send it as raw bytes.
    if (signed_file)
        return RefuseRecord(line_number, "the line is not an Intel HEX record");

    is_hex = false;
    file.Close();
    if (!LoadBinaryFile(path)) {
        refusal = "Can't load file.";
        std::cout << refusal << std::endl;
        error_code = LOAD_CANT_OPEN;
        return false;
    }
    // Text that holds Intel HEX records after a first line of something else (another
    // device's signature, a heading) would otherwise go out as raw bytes.
    if (const int record_line = HexRecordInBinary()) {
        refusal = "Bad record on line " + std::to_string(record_line) +
                  ": an Intel HEX record in a file that does not begin like Intel HEX";
        std::cout << refusal << std::endl;
        error_code = LOAD_BAD_RECORD;
        return false;
    }
    if (!BinarySendRange())
        return false;
    return Derive(0, 0);
}

bool Firmware::ReadRecords(char* line, int len, int line_number)
{
    int records = 0;
    int stored = 0;
    // Set by the extended address records, added to every data address after them.
    int64_t base = 0;
    for (;;) {
        ++records;
        if (const char* fault = RecordFault(line, len))
            return RefuseRecord(line_number, fault);

        const int count = hextoint(line + 1, 2);
        const int address = hextoint(line + 3, 4);
        const int type = hextoint(line + 7, 2);
        if (type != 0) {
            std::cout << std::string(line, size_t(len)) << std::endl;
            std::cout << "Can't write type = " << type << std::endl;
            std::cout << "  num_bytes = " << count << std::endl;
            std::cout << "  address   = " << address << std::endl;
            std::cout << "  type      = " << type << std::endl;
            if (type == 1) {
                end_record_seen = true;
                break;
            }
            if (type == 2)
                base = int64_t(hextoint(line + 9, 4)) << 4;
            else if (type == 4)
                base = int64_t(hextoint(line + 9, 4)) << 16;
        } else {
            for (int i = 0; i < count; ++i) {
                const int64_t a = base + address + i;
                if (a > FIRMWARE_LAST) {
                    // Firmware files may carry a byte here; it lies past anything sent.
                    if (a == 0xFCFF)
                        continue;
                    return RefuseAddress(line_number, a);
                }
                if (a < FIRMWARE_START)
                    return RefuseAddress(line_number, a);
                image[a] = (unsigned char)hextoint(line + 9 + 2 * i, 2);
                if (a > highest_address)
                    highest_address = int32_t(a);
                if (a < lowest_address)
                    lowest_address = int32_t(a);
                ++stored;
            }
        }

        len = NextLine(line, line_number);
        if (line_end == LINE_END_OF_DATA)
            break;
        if (line_end == LINE_TOO_LONG)
            return RefuseRecord(line_number, "the line is longer than any record");
    }

    std::cout << "Lowest Address  = " << lowest_address << std::endl;
    std::cout << "Highest Address = " << highest_address << std::endl;
    file.Close();
    if (stored == 0) {
        refusal = "No firmware data in file";
        std::cout << refusal << std::endl;
        error_code = LOAD_NO_DATA;
        return false;
    }
    return Derive(records, stored);
}
