#pragma once

// Helpers shared by the firmware tests: files to load, the console, the bytes sent.

#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "firmware/Firmware.h"
#include "firmware/hex_loader.h"
#include "tests/support/files.h"

// Everything written to std::cout while it lives.
class CoutCapture
{
public:
    CoutCapture() : old_(std::cout.rdbuf(out_.rdbuf())) {}
    ~CoutCapture() { std::cout.rdbuf(old_); }
    std::string Text() const { return out_.str(); }

private:
    std::ostringstream out_;
    std::streambuf* old_;
};

inline std::vector<unsigned char> Bytes(const std::string& text)
{
    return std::vector<unsigned char>(text.begin(), text.end());
}

// Joins lines, each followed by `end`.
inline std::string Lines(const std::vector<std::string>& lines, const std::string& end = "\n")
{
    std::string text;
    for (const std::string& line : lines)
        text += line + end;
    return text;
}

// One record with its checksum, for files too long to write out by hand; the
// loader's reading of records is pinned by the hand-written ones.
inline std::string Record(int type, int address, const std::vector<unsigned char>& data)
{
    std::vector<unsigned char> fields = {(unsigned char)data.size(), (unsigned char)(address >> 8),
                                         (unsigned char)address, (unsigned char)type};
    fields.insert(fields.end(), data.begin(), data.end());
    unsigned sum = 0;
    std::string line = ":";
    char digits[3];
    for (unsigned char b : fields) {
        std::snprintf(digits, sizeof digits, "%02X", b);
        line += digits;
        sum += b;
    }
    std::snprintf(digits, sizeof digits, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
    return line + digits;
}

// One loader for the loads of a test, as the window keeps one; a temp folder for its files;
// the outcome and console of the last load.
class FirmwareTest : public ::testing::Test
{
protected:
    HexLoader loader;
    LoadResult load;
    TempDir dir;
    std::string console;

    // The image of the last load; an empty one after a refusal.
    const Firmware& image() const
    {
        static const Firmware none;
        return load.image ? *load.image : none;
    }

    std::string Write(const std::string& name, const std::vector<unsigned char>& bytes)
    {
        const std::string path = dir.File(name);
        EXPECT_TRUE(WriteFileBytes(path, bytes)) << path;
        return path;
    }

    bool LoadPath(const std::string& path)
    {
        CoutCapture capture;
        load = loader.LoadFile(path.c_str());
        // The front ends print the console; the loader writes nothing anywhere.
        EXPECT_EQ(capture.Text(), "");
        console = load.console;
        return load.loaded();
    }

    // Loads the text from a file, and checks that a loader of its own given the same bytes
    // in memory comes to the same outcome.
    bool Load(const std::string& text, const std::string& name = "firmware.hex")
    {
        const bool ok = LoadPath(Write(name, Bytes(text)));
        const LoadResult twin = LoadHexData(reinterpret_cast<const unsigned char*>(text.data()), text.size());
        EXPECT_EQ(twin.loaded(), ok) << "in memory";
        EXPECT_EQ(twin.refusal.code, load.refusal.code) << "in memory";
        EXPECT_EQ(twin.refusal.reason, load.refusal.reason) << "in memory";
        EXPECT_EQ(twin.refusal.line, load.refusal.line) << "in memory";
        EXPECT_EQ(twin.console, console) << "in memory";
        EXPECT_EQ(twin.is_hex, load.is_hex) << "in memory";
        if (ok && twin.loaded()) {
            EXPECT_EQ(twin.image->bytes, image().bytes) << "in memory";
            EXPECT_EQ(twin.image->description, image().description) << "in memory";
            EXPECT_EQ(twin.image->length, image().length) << "in memory";
            EXPECT_EQ(twin.image->checksum, image().checksum) << "in memory";
        }
        return ok;
    }

    // What a transfer hands out, in packets of `packet` bytes.
    std::vector<unsigned char> Sent(int packet = 256)
    {
        std::vector<unsigned char> all, chunk(packet);
        while (int n = image().bytes_at(int32_t(all.size()), chunk.data(), packet))
            all.insert(all.end(), chunk.begin(), chunk.begin() + n);
        return all;
    }

    bool ConsoleHasLine(const std::string& line) const
    {
        return ("\n" + console).find("\n" + line + "\n") != std::string::npos;
    }
};
