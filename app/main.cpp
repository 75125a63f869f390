#include "app/TarvinLoader.h"

wxIMPLEMENT_APP(TarvinLoader);
