#pragma once

#include <memory>
#include <string>
#include <vector>

#include "firmware/Firmware.h"
#include "firmware/hex_loader.h"

// The image the user loaded last, and what its load said of it. Lives on the window's
// thread. Each load puts a new image in place of the one before, which a running transfer
// keeps sending (Shared) until it is over.
class LoadedImage
{
public:
    LoadedImage();

    // Loads path (the file system's own bytes), prints the load's console lines and keeps its
    // image, or no image after a refusal: the one before it is not the file the user chose.
    // Returns the load, for the window to say how it went.
    LoadResult Load(const std::string& path);
    // Leaves no image, as a refused load does.
    void Unload();

    // The image loaded last; empty when the last load was refused or none was made.
    const Firmware& Image() const { return *image_; }
    // The same image, for a transfer to hold while it sends it.
    std::shared_ptr<const Firmware> Shared() const { return image_; }
    // Why the last load was refused; LoadError::LOAD_OK when it loaded.
    LoadError LoadErrorCode() const { return load_error_; }
    // Of the image loaded now: why its file may be incomplete or malformed, and every text
    // to read before sending it (the doubts first), as the core says them.
    const std::vector<std::string>& LoadDoubts() const { return load_doubts_; }
    const std::vector<std::string>& LoadNotes() const { return load_notes_; }

private:
    // Never changed once made: a load puts another in its place.
    std::shared_ptr<const Firmware> image_;
    LoadError load_error_ = LoadError::LOAD_OK;
    std::vector<std::string> load_doubts_;
    std::vector<std::string> load_notes_;
};
