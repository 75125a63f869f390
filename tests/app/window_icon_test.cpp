#include "tests/app/updater_fixture.h"

#include <cstdio>
#include <regex>

#include <dlfcn.h>

namespace {

// The frame's X window, from the GTK library the window runs on (the build has no GTK
// headers: the two functions are looked up by name).
unsigned long XWindowOf(wxWindow& window)
{
    using GetWindow = void* (*)(void* widget);
    using GetXid = unsigned long (*)(void* gdk_window);
    const auto get_window = reinterpret_cast<GetWindow>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
    const auto get_xid = reinterpret_cast<GetXid>(dlsym(RTLD_DEFAULT, "gdk_x11_window_get_xid"));
    if (!get_window || !get_xid)
        return 0;
    void* gdk_window = get_window(window.GetHandle());
    return gdk_window ? get_xid(gdk_window) : 0;
}

// The window's _NET_WM_ICON as xprop, another client of the display, reads it.
std::string IconProperty(unsigned long xid)
{
    std::string text;
    FILE* out = popen(("xprop -id " + std::to_string(xid) + " _NET_WM_ICON 2>&1").c_str(), "r");
    if (!out)
        return text;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, out))
        text.append(buffer, n);
    pclose(out);
    return text;
}

// The sizes of the icons xprop found there.
std::vector<std::string> IconSizes(const std::string& text)
{
    std::vector<std::string> sizes;
    const std::regex icon(R"(Icon \((\d+) x (\d+)\):)");
    for (std::sregex_iterator i(text.begin(), text.end(), icon), end; i != end; ++i)
        sizes.push_back((*i)[1].str() + "x" + (*i)[2].str());
    return sizes;
}

using WindowIconTest = UpdaterTest;

// Window managers and task bars take the size nearest what they draw: every size from the
// title bar's to a task switcher's is there, each square.
TEST_F(WindowIconTest, WindowCarriesTheIconAtEverySizeUnderX11)
{
    StartApp();
    const unsigned long xid = XWindowOf(Frame());
    ASSERT_NE(xid, 0u);
    std::string property;
    ASSERT_TRUE(RunUntil(
        [&] {
            property = IconProperty(xid);
            return !IconSizes(property).empty();
        },
        std::chrono::seconds(10)))
        << "xprop says: " << property.substr(0, 400);
    const std::vector<std::string> expected = {"16x16", "24x24", "32x32", "48x48", "64x64", "128x128"};
    EXPECT_EQ(IconSizes(property), expected);
}

} // namespace
