#include "app/file_drop.h"

#include "app/TarvinLoader.h"
#include "transfer/transfer.h"

bool FirmwareDropTarget::OnDropFiles(wxCoord, wxCoord, const wxArrayString& files)
{
    return app_.OpenDroppedFiles(files);
}

bool TarvinLoader::OpenDroppedFiles(const wxArrayString& files)
{
    // As File > Open: the image must stay as it is from header to trailer.
    if (Busy()) {
        SetStatus("A file cannot be opened during an update.");
        return false;
    }
    if (files.size() != 1) {
        SetStatus("Drop one firmware file at a time.");
        return false;
    }
    LoadFirmwareFile(files[0]);
    return true;
}

// The toolkit has taken its own options out of argv by now; the first argument that is
// not an option (or any after "--") names the file, as "Open With" passes it.
wxString TarvinLoader::FileArgument() const
{
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const wxString arg = argv[i];
        if (!options_end && arg == "--")
            options_end = true;
        else if (options_end || !arg.StartsWith("-"))
            return arg;
    }
    return wxString();
}
