#pragma once

class wxFrame;

// Calls gone(data) when the window system destroys the frame's window without the
// toolkit asking (another client destroying it): wxGTK itself does not notice, and the
// frame's object lives on without a window. Also called when the frame is destroyed
// the usual way. The toolkit keeps the native window's object alive from then on, so that
// the frame's own teardown does not meet a freed one. `gone` runs on the window's thread,
// inside the window system's signal: it may end what the window drives and the main loop,
// never draw on the window.
void WatchForWindowGone(wxFrame* frame, void (*gone)(void* data), void* data);
// Ends the watch: a frame's destructor calls it before the toolkit destroys the window.
void StopWatchingForWindowGone();
