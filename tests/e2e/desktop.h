#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// A user at the X display named by DISPLAY: finds windows by title, types and clicks
// through real input events (xdotool), and looks at the screen (ImageMagick's import).

// Runs `program args...` to its end; its output, or nothing when it failed or took
// longer than `timeout` (it is killed then).
std::optional<std::string> RunTool(const std::string& program, const std::vector<std::string>& args,
                                   std::chrono::milliseconds timeout = std::chrono::seconds(10));

// The id of a mapped window whose title matches `title`, waiting up to `timeout`.
std::optional<std::string> FindWindow(const std::string& title, std::chrono::milliseconds timeout);
bool WindowShown(const std::string& title);
// Waits until no mapped window's title matches `title`; false if one still does after `timeout`.
bool WaitForWindowGone(const std::string& title, std::chrono::milliseconds timeout);

// Gives `window` the keyboard focus and types `keys` (xdotool names, e.g. "ctrl+u").
testing::AssertionResult PressKeys(const std::string& window, const std::vector<std::string>& keys);
// Moves the pointer to (x, y) inside `window` and clicks the first button there.
testing::AssertionResult ClickAt(const std::string& window, int x, int y);

struct Rgb
{
    unsigned char r = 0, g = 0, b = 0;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Rgb& o) const { return !(*this == o); }
};

struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb; // rows top to bottom, 3 bytes a pixel
    Rgb At(int x, int y) const;
};

// What `window` shows now; `keep_as`, when given, also gets a PNG copy of it.
std::optional<Picture> Screenshot(const std::string& window, const std::string& keep_as = "");
// Looks at `window` until `holds` is true of what it shows; what it showed then, or nothing
// after `timeout`.
std::optional<Picture> WaitForPicture(const std::string& window,
                                      const std::function<bool(const Picture&)>& holds,
                                      std::chrono::milliseconds timeout);

struct Point
{
    int x = 0;
    int y = 0;
};

// Where to click on the updater's wide Update Firmware button: the only widget that
// draws a horizontal edge of 150 to 260 pixels centred in the window.
std::optional<Point> FindUpdateButton(const Picture& window);
// The colour that fills the inside of the progress bar from end to end: its trough
// when it is empty, its bar when it is full; nothing when it is partly filled.
std::optional<Rgb> UniformProgressBar(const Picture& window);
// The pixels between the Update Firmware button and the progress bar: the Exit button, greyed
// while an update runs. Empty when either cannot be found.
std::vector<unsigned char> ExitButtonRows(const Picture& window);
