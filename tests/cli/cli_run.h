#pragma once

// tarvin-send run as a child process, its two output streams apart.

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/files.h"

struct CliResult
{
    int status = -1; // -1: still running after the timeout (then killed)
    std::string out;
    std::string err;
};

inline CliResult RunCli(const std::vector<std::string>& args,
                        std::chrono::milliseconds timeout = std::chrono::seconds(30))
{
    ChildProcess process;
    CliResult result;
    if (!process.Start(TARVIN_SEND, args, true))
        return result;
    result.status = process.WaitExit(timeout).value_or(-1);
    process.Kill();
    result.out = process.Output();
    result.err = process.ErrorOutput();
    return result;
}

inline bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Printable text and line ends only: no carriage return, no escape sequence.
inline bool PlainLines(const std::string& text)
{
    for (unsigned char c : text)
        if (c < 0x20 && c != '\n')
            return false;
    return true;
}

// A delivered send's status: 0, or 5 (delivered, but the MIDI service fell behind) when the
// JACK server's log shows it did, as a loaded test machine makes it now and then.
inline bool Delivered(int status, const std::string& server_log)
{
    return status == 0 || (status == 5 && Contains(server_log, "XRun"));
}

// A test with a folder of its own for the files it hands tarvin-send.
class CliFileTest : public testing::Test
{
protected:
    TempDir dir_;

    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = dir_.Write(name, text);
        EXPECT_FALSE(path.empty()) << name;
        return path;
    }
};
