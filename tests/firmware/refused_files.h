#pragma once

// Files the loader refuses, with the code and a line of its console for each; shared by the
// loader's tests and those of the command line, which must give the same reasons.

#include <string>
#include <vector>

struct RefusedCase
{
    const char* name;
    std::string text;
    int error_code;
    const char* console; // a line the load prints
};

inline std::string Repeat(char c, size_t n)
{
    return std::string(n, c);
}

// Raw binary contents of n bytes: k & 0xFF at k, so the first line is short and no record.
inline std::string BinaryOf(size_t n)
{
    std::string bytes;
    for (size_t k = 0; k < n; ++k)
        bytes += char(k & 0xFF);
    return bytes;
}

inline const char* const kNotHex = "Text, not Intel HEX: line 1 does not begin with ':' and two hex digits";

// What a failed download leaves under the firmware's name: an error page, over 4 KiB so
// that as a raw image it would reach into the send range.
inline std::string WebPage()
{
    std::string page = "<!DOCTYPE html>\r\n<html lang=\"en\">\r\n<head><meta charset=\"utf-8\">\r\n"
                       "<title>404 Not Found</title></head>\r\n<body>\r\n";
    while (page.size() < 5000)
        page += "\t<p>The requested URL was not found on this server.</p>\r\n";
    return page + "</body>\r\n</html>\r\n";
}

inline std::string Prose()
{
    std::string text;
    while (text.size() < 5000)
        text += "Versionshinweise f\xC3\xBCr die Firmware \xE2\x80\x94 Seite\f\n";
    return text;
}

// ASCII text in UTF-16 or UTF-32 (`width` bytes a character), with its byte order mark
// unless `mark` is false.
inline std::string Wide(const std::string& ascii, int width, bool big_endian, bool mark = true)
{
    std::string out;
    for (int c : {0xFEFF})
        for (int i = 0; mark && i < width; ++i)
            out += char(c >> (8 * (big_endian ? width - 1 - i : i)));
    for (char c : ascii)
        for (int i = 0; i < width; ++i)
            out += char(((unsigned char)c) >> (8 * (big_endian ? width - 1 - i : i)) & 0xFF);
    return out;
}

// A file of a well-known format: its first bytes, then 8 KiB of binary that as a raw
// image would load and be sent.
inline std::string Container(const std::string& magic)
{
    return magic + BinaryOf(0x2000).substr(magic.size());
}

// A Windows program: "MZ", the offset of its PE header at 0x3C, the header at 0x80.
inline std::string WindowsProgram()
{
    std::string bytes = Container("MZ");
    bytes.replace(0x3C, 4, std::string("\x80\0\0\0", 4));
    bytes.replace(0x80, 4, std::string("PE\0\0", 4));
    return bytes;
}

inline std::vector<RefusedCase> RefusedFileCases()
{
    const char* const kExample = ":081000000102030405060708C4";
    const std::string kSignature = "ORVANE-TARVIN-01";
    const std::string kExampleFile = std::string(kExample) + "\r\n:00000001FF\r\n";
    const std::string example = std::string(kExample) + "\n";
    const std::string sig = kSignature + " Tarvin\n";
    // 2.9 KB of Intel HEX: in UTF-16 or UTF-32 too long for a raw image to be refused as short.
    std::string hex_file;
    for (int i = 0; i < 100; ++i)
        hex_file += std::string(kExample) + "\r\n";
    hex_file += ":00000001FF\r\n";
    const char* const kUnmarked16 = "UTF-16 text without a byte order mark: save the file as ASCII";
    const char* const kUnmarked32 = "UTF-32 text without a byte order mark: save the file as ASCII";
    return {
        // Records that are not sound.
        {"not a hex digit in the data", ":0810000001020304050607G8C4\n", 4,
         "Bad record on line 1: a character that is not a hex digit"},
        {"not a hex digit in the address", example + ":08100Z000102030405060708C4\n", 4,
         "Bad record on line 2: a character that is not a hex digit"},
        {"not a hex digit in the checksum", ":081000000102030405060708CX\n", 4,
         "Bad record on line 1: a character that is not a hex digit"},
        {"shorter than any record", ":0810\n", 4, "Bad record on line 1: the line is shorter than a record"},
        {"no checksum", ":0810000001020304050607080\n", 4,
         "Bad record on line 1: the line is shorter than its byte count requires"},
        {"fewer bytes than counted", ":08100000010203040506C4\n", 4,
         "Bad record on line 1: the line is shorter than its byte count requires"},
        {"more after the checksum", ":081000000102030405060708C400\n", 4,
         "Bad record on line 1: characters follow the record's checksum"},
        {"bad checksum", example + ":01100000AA46\n", 4, "Bad record on line 2: checksum mismatch"},
        {"line without a colon", example + "01100000AA45\n", 4,
         "Bad record on line 2: the line does not begin with ':'"},
        {"CR-only line ends run records together", ":01100000AA45\r:01100100BB32\r", 4,
         "Bad record on line 1: a character that is not a hex digit"},
        {"line longer than any record", example + ":" + Repeat('0', 521) + "\n", 4,
         "Bad record on line 2: the line is longer than any record"},
        {"line numbers count the signature and blank lines",
         sig + "\n" + example + "\r\n" + ":081000000102030405060708C5\n", 4,
         "Bad record on line 5: checksum mismatch"},
        {"signature then no record", sig + "Release notes\n" + example, 4,
         "Bad record on line 2: the line is not an Intel HEX record"},
        {"signature then a line too long", sig + Repeat('0', 600) + "\n", 4,
         "Bad record on line 2: the line is longer than any record"},
        // Nothing to send.
        {"end-of-file record only", ":00000001FF\n", 5, "No firmware data in file"},
        {"extended address and end of file", ":020000040000FA\n:00000001FF\n", 5, "No firmware data in file"},
        {"data record without bytes", ":00100000F0\n", 5, "No firmware data in file"},
        {"only the byte at 0xFCFF", ":01FCFF00AA5A\n", 5, "No firmware data in file"},
        {"signature line only", sig, 5, "No firmware data in file"},
        {"signature and blank lines only", sig + "\n\r\n", 5, "No firmware data in file"},
        {"binary shorter than 0x1000 bytes", BinaryOf(100), 5, "No firmware data in file"},
        {"binary of exactly 0x1000 bytes", BinaryOf(0x1000), 5, "No firmware data in file"},
        // Nothing readable.
        {"empty file", "", 5, "No firmware data in file"},
        {"blank lines only", " \t\r\n\n\f  \r\n", 5, "No firmware data in file"},
        {"byte order mark, blanks and a final ^Z", "\xEF\xBB\xBF\r\n\r\n\x1A", 5, "No firmware data in file"},
        {"empty first line", "\n" + example, 1, "Can't read from file"},
        {"lone CR first line", "\r\n" + example, 1, "Can't read from file"},
        // Read, and refused for what was read: not as a file that cannot be opened.
        {"first line longer than any record", ":" + Repeat('0', 521) + "\n", 4,
         "Bad record on line 1: the line is longer than any record"},
        {"CR-only line ends",
         [] {
             std::string text;
             for (int i = 0; i < 40; ++i)
                 text += ":081000000102030405060708C4\r";
             return text;
         }(),
         4,
         "Bad record on line 1: the lines end in CR alone, which Intel HEX does not use: save the file with "
         "LF or CR LF line ends"},
        {"binary starting with a line end", "\n" + BinaryOf(0x2000), 1, "Can't read from file"},
        {"binary without a line end in its first 522 bytes", Repeat('\x7F', 0x2000), 4,
         "Bad record on line 1: the line is longer than any record"},
        // Intel HEX behind a first line that is not ours must not go out as raw bytes.
        {"another device's signature before records",
         "ORVANE-TARVIN-02 other model\n" +
             [kExample] {
                 std::string records;
                 for (int i = 0; i < 300; ++i)
                     records += std::string(kExample) + "\n";
                 return records;
             }(),
         4, "Bad record on line 2: an Intel HEX record in a file that does not begin like Intel HEX"},
        // Text that is no Intel HEX: never sent as a raw image, whatever its length.
        {"saved web page", WebPage(), 6, kNotHex},
        {"UTF-8 prose", Prose(), 6, kNotHex},
        {"UTF-8 prose with a byte order mark", "\xEF\xBB\xBF" + Prose(), 6, kNotHex},
        {"prose ending in ^Z", Prose() + "\x1A", 6, kNotHex},
        {"short note", "see the release notes\n", 6, kNotHex},
        {"HEX saved as UTF-16 LE", Wide(kExampleFile, 2, false), 6, "UTF-16 text: save the file as ASCII"},
        {"HEX saved as UTF-16 BE", Wide(kExampleFile, 2, true), 6, "UTF-16 text: save the file as ASCII"},
        {"HEX saved as UTF-32 LE", Wide(kExampleFile, 4, false), 6, "UTF-32 text: save the file as ASCII"},
        {"HEX saved as UTF-32 BE", Wide(kExampleFile, 4, true), 6, "UTF-32 text: save the file as ASCII"},
        {"HEX saved as UTF-16 LE without a mark", Wide(hex_file, 2, false, false), 6, kUnmarked16},
        {"HEX saved as UTF-16 BE without a mark", Wide(hex_file, 2, true, false), 6, kUnmarked16},
        {"HEX saved as UTF-32 LE without a mark", Wide(hex_file, 4, false, false), 6, kUnmarked32},
        {"HEX saved as UTF-32 BE without a mark", Wide(hex_file, 4, true, false), 6, kUnmarked32},
        {"web page saved as UTF-16 LE without a mark", Wide(WebPage(), 2, false, false), 6, kUnmarked16},
        {"short note in UTF-16 without a mark", Wide("see the release notes\n", 2, false, false), 6,
         kUnmarked16},
        // A download that is packed, or is no firmware at all.
        {"gzip archive", Container("\x1F\x8B\x08"), 6,
         "gzip archive, not a firmware image: unpack it and open the Intel HEX file in it"},
        {"zip archive", Container("PK\x03\x04"), 6,
         "zip archive, not a firmware image: unpack it and open the Intel HEX file in it"},
        {"PNG image", Container("\x89PNG\r\n\x1A\n"), 6, "PNG image, not a firmware image"},
        {"JPEG image", Container("\xFF\xD8\xFF\xE0"), 6, "JPEG image, not a firmware image"},
        {"PDF document", Container("%PDF-1.7\n"), 6, "PDF document, not a firmware image"},
        {"ELF program",
         Container("\x7F"
                   "ELF\x02\x01\x01"),
         6, "ELF program, not a firmware image"},
        {"Windows program", WindowsProgram(), 6, "Windows program (PE), not a firmware image"},
        {"exported update messages", Container("\xF0\x04\x05\x01"), 6,
         "firmware update messages (.syx), not a firmware image: open the Intel HEX file they were made "
         "from"},
        // Raw binary past the window.
        {"binary reaching 0xFCFE", BinaryOf(0xFCFF), 3, "Address out of range > 0xFCFD"},
        {"binary longer than the image", BinaryOf(131073), 3, "Binary file reaches address 131071"},
    };
}
