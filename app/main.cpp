#include "app/TarvinLoader.h"
#include "platform/standard_streams.h"

wxIMPLEMENT_APP_NO_MAIN(TarvinLoader);

int main(int argc, char** argv)
{
    OpenClosedStandardStreams();
    return wxEntry(argc, argv);
}
