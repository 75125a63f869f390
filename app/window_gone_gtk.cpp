#include "app/window_gone.h"

#include <dlfcn.h>

#include <wx/frame.h>

namespace {

// GLib's signal functions, from the toolkit's own libraries (loaded with wxGTK); the
// build does not have their headers.
using ConnectData = unsigned long (*)(void* instance, const char* signal, void (*handler)(), void* data,
                                      void (*destroy_data)(void*, void*), int flags);
using ObjectRef = void* (*)(void* object);

struct Watch
{
    void (*gone)(void*);
    void* data;
};

ObjectRef object_ref = nullptr;
// Lives as long as the process: the signal may come during the toolkit's own teardown.
Watch watch;

void OnNativeDestroy(void* widget, void* watch_data)
{
    const Watch* watch = static_cast<Watch*>(watch_data);
    if (!watch->gone)
        return;
    // wxGTK still refers to the widget and destroys it again in the frame's destructor.
    object_ref(widget);
    watch->gone(watch->data);
}

} // namespace

void WatchForWindowGone(wxFrame* frame, void (*gone)(void*), void* data)
{
    const auto connect = reinterpret_cast<ConnectData>(dlsym(RTLD_DEFAULT, "g_signal_connect_data"));
    object_ref = reinterpret_cast<ObjectRef>(dlsym(RTLD_DEFAULT, "g_object_ref"));
    if (!connect || !object_ref || !frame->GetHandle())
        return;
    watch = Watch{gone, data};
    connect(frame->GetHandle(), "destroy", reinterpret_cast<void (*)()>(OnNativeDestroy), &watch, nullptr, 0);
}

void StopWatchingForWindowGone()
{
    watch = Watch{nullptr, nullptr};
}
