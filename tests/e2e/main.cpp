#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "tests/support/xvfb_server.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no display.
    std::optional<XvfbServer> display;
    if (!testing::GTEST_FLAG(list_tests)) {
        display.emplace();
        // The updater's window must land on this display, even when the developer's own
        // session is Wayland; and without a session bus GTK's accessibility bridge only waits.
        setenv("GDK_BACKEND", "x11", 1);
        unsetenv("WAYLAND_DISPLAY");
        setenv("NO_AT_BRIDGE", "1", 1);
    }
    return RUN_ALL_TESTS();
}
