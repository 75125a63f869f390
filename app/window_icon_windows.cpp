#include "app/window_icon.h"

#include <wx/msw/wrapwin.h>

// Every size of the icon in the program's resources (tarvin-updater.rc): the small one for
// the title bar, the large ones for Alt+Tab and the task bar.
wxIconBundle WindowIcons()
{
    return wxIconBundle("aaa_tarvin", GetModuleHandle(nullptr));
}
