// What a load comes to: the image it derives, its console lines, refusal and warnings.
#include "firmware/hex_loader.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>

HexLoader::HexLoader() : image(FIRMWARE_BUFFER_SIZE)
{
}

LoadResult HexLoader::Finish(bool ok)
{
    if (!ok) {
        // What was read before the refusal describes an image that is not there.
        result.image.reset();
        result.console = result.refusal.reason.empty() ? std::string() : result.refusal.reason + "\n";
        result.warnings.clear();
    }
    LoadResult done = std::move(result);
    result = LoadResult();
    return done;
}

bool HexLoader::Derive(int lines_read, int bytes_written)
{
    // Callers only get here with highest_address inside 0x1000..0xFCFD.
    start_address = FIRMWARE_START;
    length = result.highest_address - start_address + 1;
    Firmware firmware;
    firmware.start_address = start_address;
    firmware.length = length;
    // The header carries the file's own bytes, so read them before the length replaces 0x1004/5.
    firmware.hdr_byte_1 = image[0x1002];
    firmware.hdr_byte_2 = image[0x1003];
    image[0x1004] = (length >> 8) & 0xFF;
    image[0x1005] = length & 0xFF;
    firmware.bytes.assign(image.begin() + start_address, image.begin() + start_address + length);

    uint32_t checksum = 0;
    for (unsigned char b : firmware.bytes)
        checksum += b;
    firmware.checksum = ~checksum;
    firmware.description = description;

    // Few lines a load: plain strings are fine here.
    Print(("Read  " + std::to_string(lines_read) + " lines.").c_str());
    Print(("Wrote  " + std::to_string(bytes_written) + " bytes.").c_str());
    Print(("Loaded " + std::to_string(length) + " bytes.").c_str());
    Print(("Checksum " + std::to_string(firmware.checksum & 0xFFFF) + " bytes.").c_str());

    result.image = std::move(firmware);
    return true;
}

void HexLoader::Print(const char* text, int64_t number)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    result.console += text;
    PrintText(digits, size_t(end - digits));
}

void HexLoader::PrintRefusal(const std::string& text)
{
    PrintText(text.data(), text.size());
    std::string& reason = result.refusal.reason;
    if (!reason.empty())
        reason += '\n';
    reason += text;
}

bool HexLoader::Refuse(LoadError code, const std::string& text, int line)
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
