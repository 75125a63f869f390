#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <wx/string.h>

struct LoadResult;
class LoadedImage;
class wxDC;
class wxMenu;
class wxStaticText;
class wxWindow;

// The window's account of what is loaded: the loaded-file line (or that nothing is, and why;
// the full path is its tooltip), the note under it while the file has doubts or warnings (the
// first, and the whole list as its tooltip and its accessible name), File > Load Warnings,
// and the question before a doubtful file goes out. Lives on the window's thread and draws
// on the window's lines and File menu; they and the image outlive it.
class LoadedFileLine
{
public:
    // A reason or the way to load a file takes up to this many lines; the rest is a tooltip away.
    static constexpr size_t kMostLines = 3;

    LoadedFileLine(wxWindow& window, wxStaticText& line, wxStaticText& note, wxMenu& file_menu,
                   const LoadedImage& loaded);

    // Shows what the load of path (the file system's own bytes) gave.
    void Show(const std::string& path, const LoadResult& load);
    // Shows that no firmware file is there yet and how to load one; `places` are where
    // start-up looked, in order, for the tooltip.
    void ShowNoneYet(const std::vector<std::filesystem::path>& places);
    // File > Load Warnings: the loaded file's doubts and warnings in a box.
    void ShowNotes();
    // Asks whether to send an image whose file has doubts; true to send. No is the default.
    bool MaySend();

private:
    // The file line: what is loaded, or why nothing is.
    void ShowFile(const std::string& path, const LoadResult& load, wxDC& dc);
    // The note under it, hidden while the file has neither doubts nor warnings.
    void ShowNote(wxDC& dc);
    // `text` as the file line, broken between words to the window's width: what does not
    // fit in its few lines is in the tooltip, after `tip`, and in the accessible name.
    void ShowWrapped(const wxString& text, const wxString& tip);

    wxWindow& window_;
    wxStaticText& line_;
    wxStaticText& note_;
    wxMenu& file_menu_;
    const LoadedImage& loaded_;
};
