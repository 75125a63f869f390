/*
 * Builds a private installation tree, runs the updater from it and waits for its window, the
 * instrument's verdicts and its exit. StartUpdater stores the window id and button position that
 * key presses and clicks use, so it must succeed before them. The firmware file and closed_streams
 * have to be in place before that call. The waits written here poll against a steady-clock
 * deadline.
 */
#include "tests/e2e/installed_updater.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// The mask keeps the low eight bits, so CountingBytes(3, 0xFE, 1) gives FE, FF, 00.
Bytes CountingBytes(size_t n, int first, int step)
{
    Bytes bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<unsigned char>((first + step * int(i)) & 0xFF);
    return bytes;
}

// Replaces any earlier file; binary mode keeps the line endings exactly as given.
void UpdaterE2eTest::InstallFirmware(const std::string& hex_text)
{
    std::filesystem::create_directories(tree.File("Firmware"));
    std::ofstream(tree.File("Firmware/Tarvin.hex"), std::ios::binary) << hex_text;
}

testing::AssertionResult UpdaterE2eTest::StartUpdater()
{
    namespace fs = std::filesystem;
    // A copy, not a link: the updater finds Firmware/ from the real path of its executable.
    const std::string executable = tree.File("bin/tarvin-updater");
    std::error_code error;
    fs::create_directories(tree.File("bin"), error);
    // This sets the error afresh, hiding one from create_directories, but without the bin folder
    // the copy fails as well.
    fs::copy_file(TARVIN_UPDATER, executable, fs::copy_options::overwrite_existing, error);
    if (error)
        return testing::AssertionFailure() << "cannot copy the updater: " << error.message();
    fs::permissions(executable, fs::perms::owner_all, fs::perm_options::add, error);

    updater_.CloseStandardStreams(closed_streams);
    if (auto started = updater_.Start(executable, {}); !started)
        return started;
    const auto found = FindWindow("Tarvin Firmware Updater", std::chrono::seconds(20));
    if (!found) {
        return testing::AssertionFailure() << "the updater's window did not show; its output:\n"
                                           << UpdaterOutput();
    }
    window_ = *found;
    // Mapped is not yet painted.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The button is located once and its position kept, so later clicks count on it staying there.
    for (;;) {
        if (auto picture = Screenshot(window_)) {
            if (auto button = FindUpdateButton(*picture)) {
                button_ = *button;
                return testing::AssertionSuccess();
            }
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return testing::AssertionFailure() << "no Update Firmware button in the updater's window";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// On timeout this returns whatever has arrived, and there may also be more than n, so callers must
// check the size.
std::vector<std::string> UpdaterE2eTest::WaitForVerdicts(size_t n, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        std::vector<std::string> verdicts = instrument.Verdicts();
        if (verdicts.size() >= n || std::chrono::steady_clock::now() >= deadline)
            return verdicts;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Nothing also comes back when the keys could not be sent.
std::optional<int> UpdaterE2eTest::QuitUpdater()
{
    if (!Press({"ctrl+q"}))
        return std::nullopt;
    return updater_.WaitExit(std::chrono::seconds(10));
}

std::string UpdaterE2eTest::ScreenshotPath(const std::string& name)
{
    std::error_code ignored;
    std::filesystem::create_directories(TARVIN_E2E_SCREENSHOTS, ignored);
    return std::string(TARVIN_E2E_SCREENSHOTS) + "/" + name;
}

// Only whole lines match, and a last line without a newline counts too. A line listed twice in
// `wanted` is returned twice for each occurrence.
std::vector<std::string> LinesAmong(const std::string& text, const std::vector<std::string>& wanted)
{
    std::vector<std::string> found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        for (const std::string& w : wanted) {
            if (line == w)
                found.push_back(line);
        }
    }
    return found;
}

size_t CountLines(const std::string& text, const std::string& line)
{
    return LinesAmong(text, {line}).size();
}
