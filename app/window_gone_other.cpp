#include "app/window_gone.h"

// The other toolkits' frames learn of their window's end from the toolkit itself.
void WatchForWindowGone(wxFrame*, void (*)(void*), void*)
{}
void StopWatchingForWindowGone()
{}
