#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/desktop.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/hex_text.h"
#include "tests/support/instrument_process.h"
#include "tests/support/jack_server.h"
#include "tests/support/scoped_env.h"

using Bytes = std::vector<unsigned char>;

// n bytes that count up by `step` from `first`, modulo 256: easy to tell apart and to
// write out by hand.
Bytes CountingBytes(size_t n, int first, int step);

// The built updater laid out as an installation is (<tree>/bin/tarvin-updater beside
// <tree>/Firmware/Tarvin.hex), run as its own process on this program's X server and
// driven only through its window, with the emulated instrument on a private JACK server.
class UpdaterE2eTest : public ::testing::Test
{
protected:
    // Writes the default firmware file the updater loads at start-up.
    void InstallFirmware(const std::string& hex_text);
    // Starts the updater (the instrument's port must be there already: ports are listed
    // once) and waits until its window is painted and its Update button found.
    testing::AssertionResult StartUpdater();

    testing::AssertionResult Press(const std::vector<std::string>& keys) { return PressKeys(window_, keys); }
    // A real click in the middle of the Update Firmware (or Cancel updating) button.
    testing::AssertionResult ClickUpdateButton() { return ClickAt(window_, button_.x, button_.y); }
    const std::string& Window() const { return window_; }

    // Waits until the instrument has printed `n` verdicts; they are all it printed.
    std::vector<std::string> WaitForVerdicts(size_t n, std::chrono::milliseconds timeout);
    std::string UpdaterOutput() const { return updater_.Output(); }
    bool WaitForUpdaterOutput(const std::string& text, std::chrono::milliseconds timeout, int times = 1)
    {
        return updater_.WaitForOutput(text, timeout, times);
    }
    // Ctrl+Q, as a user ends the program; its exit status, or nothing if it still runs.
    std::optional<int> QuitUpdater();
    // The updater's exit status once it has ended by itself, or nothing if it still runs.
    std::optional<int> WaitForUpdaterExit(std::chrono::milliseconds timeout)
    {
        return updater_.WaitExit(timeout);
    }

    // Where screenshots worth keeping go (in the build tree).
    static std::string ScreenshotPath(const std::string& name);

    JackServer jack;
    // Set before StartUpdater: these of the updater's descriptors 0, 1 and 2 are closed.
    std::vector<int> closed_streams;
    // Given more --transfers than the test makes, so that its port stays until the updater
    // has ended its last transfer: the updater looks for the port then.
    InstrumentProcess instrument;
    TempDir tree;
    // The user's data folder (XDG_DATA_HOME), the updater's own: a firmware file of the user's
    // there would change every start-up.
    TempDir data_folder;
    ScopedEnv data_home{"XDG_DATA_HOME", data_folder.Path()};
    // What the instrument received in its last passed transfer (its --output).
    std::string received = tree.File("received.bin");

private:
    ChildProcess updater_;
    std::string window_;
    Point button_;
};

// Lines of `text` that are exactly one of `wanted`, in their order.
std::vector<std::string> LinesAmong(const std::string& text, const std::vector<std::string>& wanted);
size_t CountLines(const std::string& text, const std::string& line);
