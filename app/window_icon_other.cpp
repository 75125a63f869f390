#include "app/window_icon.h"

// The Dock and the window show the bundle's icon (its Info.plist names it).
wxIconBundle WindowIcons()
{
    return wxIconBundle();
}
