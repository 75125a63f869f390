#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "tests/support/xvfb_server.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    std::optional<XvfbServer> display;
#ifdef TARVIN_UPDATER
    // The window's tests need a display of their own; listing the tests needs none.
    if (!testing::GTEST_FLAG(list_tests)) {
        display.emplace();
        setenv("GDK_BACKEND", "x11", 1);
        unsetenv("WAYLAND_DISPLAY");
        setenv("NO_AT_BRIDGE", "1", 1);
    }
#endif
    return RUN_ALL_TESTS();
}
