#include "app/TarvinLoader.h"
#include "platform/standard_streams.h"

wxIMPLEMENT_APP_NO_MAIN(TarvinLoader);

// The toolkit's own main, with the standard streams made safe before it opens anything.
int main(int argc, char** argv)
{
    OpenClosedStandardStreams();
    wxDISABLE_DEBUG_SUPPORT();
    return wxEntry(argc, argv);
}
