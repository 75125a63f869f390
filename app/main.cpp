#include "app/TarvinLoader.h"
#include "app/command_line.h"
#include "platform/standard_streams.h"
#include "midi/bounded_work.h"

#ifdef __WXMSW__
wxIMPLEMENT_APP(TarvinLoader);
#else
wxIMPLEMENT_APP_NO_MAIN(TarvinLoader);

// The toolkit's own main, with the standard streams made safe before anything opens a
// descriptor, and the arguments kept as the process got them: the toolkit drops what the
// locale cannot convert, and a file name is bytes.
int main(int argc, char** argv)
{
    OpenClosedStandardStreams();
    wxDISABLE_DEBUG_SUPPORT();
    int status = 0;
    if (!KeepProcessArguments(argc, argv, status))
        return status;
    // A listing that a stopped MIDI service never answered may have left a thread in its library.
    return MainExitStatus(ExitStatus(wxEntry(argc, argv)));
}
#endif
