#include <algorithm>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "app/TarvinLoader.h"
#include "tests/support/xvfb_server.h"

wxIMPLEMENT_APP_NO_MAIN(TarvinLoader);

namespace {

// A failed toolkit assertion would open a dialog and wait for a user; here it fails the test.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg)
{
    ADD_FAILURE() << "wxWidgets assertion at " << file << ":" << line << " in " << func << ": " << cond << " "
                  << msg;
}

// At a display scale asked for, a screen that holds the window as a laptop's would: full HD
// at 100 %, in the display's own pixels.
std::string Screen()
{
    const char* scale = std::getenv("GDK_SCALE");
    if (!scale && !std::getenv("GDK_DPI_SCALE"))
        return "1024x768x24";
    const int factor = scale ? std::max(1, std::atoi(scale)) : 1;
    return std::to_string(1920 * factor) + "x" + std::to_string(1080 * factor) + "x24";
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    XvfbServer display(Screen());
    wxSetAssertHandler(FailOnAssert);
    return RUN_ALL_TESTS();
}
