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

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    XvfbServer display;
    wxSetAssertHandler(FailOnAssert);
    return RUN_ALL_TESTS();
}
