#pragma once

#include <wx/iconbndl.h>

// The program's icon at the sizes this system's window manager and task bar ask for, for the
// frame's SetIcons; empty where the system shows the application bundle's own (macOS).
wxIconBundle WindowIcons();
