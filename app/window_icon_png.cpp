#include "app/window_icon.h"

#include <wx/bitmap.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/mstream.h>

#include <cstddef>

namespace {

struct IconPng
{
    const unsigned char* data;
    std::size_t size;
};

// The icon theme's PNGs, built in: the window has its icon wherever the program runs from,
// installed or not.
#include "window_icon_pngs.inc"

} // namespace

wxIconBundle WindowIcons()
{
    // The PNG reader called directly: the program registers no image handlers.
    wxPNGHandler reader;
    wxIconBundle icons;
    for (const IconPng& png : icon_pngs) {
        wxMemoryInputStream stream(png.data, png.size);
        wxImage image;
        if (!reader.LoadFile(&image, stream, false))
            continue;
        wxIcon icon;
        icon.CopyFromBitmap(wxBitmap(image));
        icons.AddIcon(icon);
    }
    return icons;
}
