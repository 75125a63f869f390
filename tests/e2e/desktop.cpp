#include "tests/e2e/desktop.h"

#include <cctype>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "tests/support/child_process.h"

std::optional<std::string> RunTool(const std::string& program, const std::vector<std::string>& args,
                                   std::chrono::milliseconds timeout)
{
    ChildProcess tool;
    if (!tool.Start(program, args))
        return std::nullopt;
    const std::optional<int> status = tool.WaitExit(timeout);
    if (!status) {
        tool.Kill();
        return std::nullopt;
    }
    if (*status != 0)
        return std::nullopt;
    return tool.Output();
}

// xdotool prints one decimal window id a line; anything else is a warning.
static std::optional<std::string> FirstWindowId(const std::string& output)
{
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
            return line;
    }
    return std::nullopt;
}

std::optional<std::string> FindWindow(const std::string& title, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (auto found = RunTool("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"})) {
            if (auto id = FirstWindowId(*found))
                return id;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

bool WindowShown(const std::string& title)
{
    return FindWindow(title, std::chrono::milliseconds(0)).has_value();
}

bool WaitForWindowGone(const std::string& title, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (WindowShown(title)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

testing::AssertionResult PressKeys(const std::string& window, const std::vector<std::string>& keys)
{
    // There is no window manager: the test gives the focus itself, as a click would.
    std::vector<std::string> args{"windowfocus",      "--sync",  window, "key",
                                  "--clearmodifiers", "--delay", "80"};
    args.insert(args.end(), keys.begin(), keys.end());
    if (!RunTool("xdotool", args))
        return testing::AssertionFailure() << "xdotool could not type in window " << window;
    return testing::AssertionSuccess();
}

testing::AssertionResult ClickAt(const std::string& window, int x, int y)
{
    if (!RunTool("xdotool",
                 {"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"})) {
        return testing::AssertionFailure()
               << "xdotool could not click at " << x << "," << y << " in window " << window;
    }
    return testing::AssertionSuccess();
}

Rgb Picture::At(int x, int y) const
{
    const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

// A binary PPM (P6) with 8-bit samples, as `import -depth 8` writes it.
static std::optional<Picture> ReadPpm(const std::vector<unsigned char>& bytes)
{
    size_t at = 0;
    auto token = [&]() -> std::string {
        for (;;) {
            while (at < bytes.size() && std::isspace(bytes[at]))
                ++at;
            if (at < bytes.size() && bytes[at] == '#') {
                while (at < bytes.size() && bytes[at] != '\n')
                    ++at;
                continue;
            }
            break;
        }
        std::string text;
        while (at < bytes.size() && !std::isspace(bytes[at]))
            text += char(bytes[at++]);
        return text;
    };
    if (token() != "P6")
        return std::nullopt;
    Picture p;
    p.width = std::atoi(token().c_str());
    p.height = std::atoi(token().c_str());
    if (token() != "255" || p.width <= 0 || p.height <= 0)
        return std::nullopt;
    ++at; // the one blank after the maximum value
    const size_t size = size_t(p.width) * size_t(p.height) * 3;
    if (bytes.size() < at + size)
        return std::nullopt;
    p.rgb.assign(bytes.begin() + long(at), bytes.begin() + long(at + size));
    return p;
}

std::optional<Picture> Screenshot(const std::string& window, const std::string& keep_as)
{
    TempDir dir;
    const std::string ppm = dir.File("window.ppm");
    if (!RunTool("import", {"-window", window, "-depth", "8", "ppm:" + ppm}))
        return std::nullopt;
    if (!keep_as.empty() && !RunTool("convert", {ppm, keep_as}))
        return std::nullopt;
    return ReadPpm(ReadFileBytes(ppm));
}

std::optional<Picture> WaitForPicture(const std::string& window,
                                      const std::function<bool(const Picture&)>& holds,
                                      std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (auto picture = Screenshot(window); picture && holds(*picture))
            return picture;
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

namespace {

struct Run
{
    int start = 0;
    int length = 0;
    Rgb colour;
};

} // namespace

// The longest run of one colour in row y that is not the window's background.
static Run LongestRun(const Picture& p, int y, Rgb background)
{
    Run best;
    int start = 0;
    for (int x = 1; x <= p.width; ++x) {
        if (x < p.width && p.At(x, y) == p.At(start, y))
            continue;
        const Rgb colour = p.At(start, y);
        if (colour != background && x - start > best.length)
            best = {start, x - start, colour};
        start = x;
    }
    return best;
}

// The frame's own background shows in the left margin, halfway down.
static Rgb Background(const Picture& p)
{
    return p.At(2, p.height / 2);
}

// The first and last rows of the Update Firmware button's edge.
static std::optional<std::pair<int, int>> UpdateButtonRows(const Picture& p)
{
    const Rgb background = Background(p);
    int top = -1, bottom = -1;
    for (int y = 0; y < p.height; ++y) {
        const Run run = LongestRun(p, y, background);
        const int centre = run.start + run.length / 2;
        if (run.length < 150 || run.length > 260 || std::abs(centre - p.width / 2) > 4)
            continue;
        if (top < 0)
            top = y;
        if (y - top > 60)
            break;
        bottom = y;
    }
    if (top < 0 || bottom - top < 8)
        return std::nullopt;
    return std::make_pair(top, bottom);
}

std::optional<Point> FindUpdateButton(const Picture& p)
{
    const auto rows = UpdateButtonRows(p);
    if (!rows)
        return std::nullopt;
    return Point{p.width / 2, (rows->first + rows->second) / 2};
}

// The first and last rows of the progress bar.
static std::optional<std::pair<int, int>> ProgressBarRows(const Picture& p)
{
    const Rgb background = Background(p);
    // The bar spans nearly the whole width but, unlike the menu and status bars, touches neither edge.
    int first = -1, last = -1;
    for (int y = 0; y < p.height; ++y) {
        const Run run = LongestRun(p, y, background);
        const bool bar = run.length >= p.width * 8 / 10 && run.start > 0 && run.start + run.length < p.width;
        if (bar && first < 0)
            first = y;
        if (bar)
            last = y;
        if (!bar && first >= 0)
            break;
    }
    if (first < 0 || last - first < 2)
        return std::nullopt;
    return std::make_pair(first, last);
}

std::optional<Rgb> UniformProgressBar(const Picture& p)
{
    const auto rows = ProgressBarRows(p);
    if (!rows)
        return std::nullopt;
    return LongestRun(p, (rows->first + rows->second + 1) / 2, Background(p)).colour;
}

std::vector<unsigned char> ExitButtonRows(const Picture& p)
{
    const auto button = UpdateButtonRows(p);
    const auto bar = ProgressBarRows(p);
    // Clear of the Update button's focus ring and shadow, and of the bar's.
    const int from = button ? button->second + 6 : 0;
    const int to = bar ? bar->first - 3 : 0;
    if (!button || !bar || to <= from)
        return {};
    const size_t row = size_t(p.width) * 3;
    return std::vector<unsigned char>(p.rgb.begin() + long(size_t(from) * row),
                                      p.rgb.begin() + long(size_t(to) * row));
}
