// What a load comes to: the image it derives, its console lines, refusal and warnings.
#include "firmware/hex_loader.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>

HexLoader::HexLoader() = default;

LoadResult HexLoader::Finish(bool ok)
{
    if (!ok) {
        // What was read before the refusal describes an image that is not there.
        result.image.reset();
        result.console.assign(result.refusal.reason);
        if (!result.console.empty())
            result.console += '\n';
        result.warnings.clear();
    }
    LoadResult done = std::move(result);
    result = LoadResult();
    return done;
}

bool HexLoader::Derive(int lines_read, int bytes_written)
{
    // Callers only get here with highest_address inside 0x1000..0xFCFD, and the window
    // holding the bytes up to it.
    const int32_t length = result.highest_address - FIRMWARE_START + 1;
    window.resize(size_t(length));
    Firmware firmware;
    firmware.start_address = FIRMWARE_START;
    firmware.length = length;
    // The header carries the file's own bytes, so read them before the length replaces
    // 0x1004/5; past the send range they and the length bytes are never sent.
    const auto at = [this](int32_t address) {
        const size_t k = size_t(address - FIRMWARE_START);
        return k < window.size() ? window[k] : 0;
    };
    firmware.hdr_byte_1 = at(0x1002);
    firmware.hdr_byte_2 = at(0x1003);
    if (window.size() > 4)
        window[4] = (length >> 8) & 0xFF;
    if (window.size() > 5)
        window[5] = length & 0xFF;
    firmware.bytes = std::move(window);
    window.clear();

    uint32_t checksum = 0;
    for (unsigned char b : firmware.bytes)
        checksum += b;
    firmware.checksum = ~checksum;
    firmware.description = description;

    Print("Read  ", lines_read, " lines.");
    Print("Wrote  ", bytes_written, " bytes.");
    Print("Loaded ", length, " bytes.");
    Print("Checksum ", firmware.checksum & 0xFFFF, " bytes.");

    result.image = std::move(firmware);
    return true;
}

void HexLoader::Print(const char* text, int64_t number, const char* after)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    result.console += text;
    result.console.append(digits, size_t(end - digits));
    Print(after);
}
void HexLoader::PrintRefusal(std::string_view text)
{
    PrintText(text.data(), text.size());
    std::string& reason = result.refusal.reason;
    if (!reason.empty())
        reason += '\n';
    reason += text;
}

bool HexLoader::Refuse(LoadError code, std::string_view text, int line)
{
    PrintRefusal(text);
    result.refusal.code = code;
    result.refusal.line = line;
    return false;
}

void HexLoader::PrintText(const char* text, size_t size)
{
    result.console.append(text, size);
    result.console += '\n';
}

void HexLoader::Warn(LoadWarning warning)
{
    Print(("Warning: " + warning.text).c_str());
    result.warnings.push_back(std::move(warning));
}

LoadResult LoadHexFile(const char* path)
{
    return std::make_unique<HexLoader>()->LoadFile(path);
}

LoadResult LoadHexData(const unsigned char* data, size_t size)
{
    return std::make_unique<HexLoader>()->LoadData(data, size);
}

bool HexLoader::RefuseFirstLine(const unsigned char* head, size_t head_size)
{
    // The reader takes CR alone as no line end: such a file reads as one long line.
    const size_t look = std::min(head_size, size_t(LONGEST_LINE) + 2);
    const void* cr = std::memchr(head, '\r', look);
    const bool cr_alone = cr && !std::memchr(head, '\n', look) &&
                          static_cast<const unsigned char*>(cr) + 1 < head + look;
    return RefuseRecord(1, cr_alone ? "the lines end in CR alone, which Intel HEX does not use: "
                                      "save the file with LF or CR LF line ends"
                                    : "the line is longer than any record");
}
