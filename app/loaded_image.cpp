/*
 * Turns one load's result into the kept image, refusal code and texts, replaced in a single call
 * so they describe the same file.
 */
#include "app/loaded_image.h"

#include "firmware/load_doubts.h"

#include <iostream>

// An empty image, not null: Image() dereferences the pointer unchecked.
LoadedImage::LoadedImage() : image_(std::make_shared<const Firmware>())
{}

LoadResult LoadedImage::Load(const std::string& path)
{
    LoadResult load = LoadHexFile(path.c_str());
    if (!load.console.empty()) {
        std::cout.write(load.console.data(), std::streamsize(load.console.size()));
        std::cout.flush();
    }
    load_error_ = load.refusal.code;
    load_doubts_.clear();
    // The :: reaches the free function, which the member of that name hides here.
    for (const LoadDoubt& doubt : ::LoadDoubts(load))
        load_doubts_.push_back(doubt.text);
    load_notes_ = LoadNoteTexts(load);
    // A copy: the load keeps its own for the window to describe.
    image_ = load.image ? std::make_shared<const Firmware>(*load.image) : std::make_shared<const Firmware>();
    return load;
}

// The refusal code stays as the last load set it.
void LoadedImage::Unload()
{
    image_ = std::make_shared<const Firmware>();
    load_doubts_.clear();
    load_notes_.clear();
}
