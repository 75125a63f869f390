#include "app/accessible.h"

#include <dlfcn.h>

#include <cstring>

#include <wx/window.h>

// GTK's and ATK's accessibility calls, from the toolkit's own libraries (loaded with wxGTK);
// the build does not have their headers. Without a screen reader's bus they change
// objects nobody reads.
namespace {
using GetAccessible = void* (*)(void* widget);
using SetText = void (*)(void* accessible, const char* text);
using GetText = const char* (*)(void* accessible);
using RoleForName = int (*)(const char* name);
using SetRole = void (*)(void* accessible, int role);

struct Atk
{
    GetAccessible get_accessible = nullptr;
    SetText set_name = nullptr;
    SetText set_description = nullptr;
    GetText get_name = nullptr;
    GetText get_description = nullptr;
    RoleForName role_for_name = nullptr;
    SetRole set_role = nullptr;

    Atk()
    {
        get_accessible = reinterpret_cast<GetAccessible>(dlsym(RTLD_DEFAULT, "gtk_widget_get_accessible"));
        set_name = reinterpret_cast<SetText>(dlsym(RTLD_DEFAULT, "atk_object_set_name"));
        set_description = reinterpret_cast<SetText>(dlsym(RTLD_DEFAULT, "atk_object_set_description"));
        get_name = reinterpret_cast<GetText>(dlsym(RTLD_DEFAULT, "atk_object_get_name"));
        get_description = reinterpret_cast<GetText>(dlsym(RTLD_DEFAULT, "atk_object_get_description"));
        role_for_name = reinterpret_cast<RoleForName>(dlsym(RTLD_DEFAULT, "atk_role_for_name"));
        set_role = reinterpret_cast<SetRole>(dlsym(RTLD_DEFAULT, "atk_object_set_role"));
    }
    bool Usable() const
    {
        return get_accessible && set_name && set_description && get_name && get_description &&
               role_for_name && set_role;
    }
    void* Of(wxWindow* window) const
    {
        return window->GetHandle() ? get_accessible(window->GetHandle()) : nullptr;
    }
};

const Atk& Library()
{
    static const Atk atk;
    return atk;
}
} // namespace

void SetAccessibleName(wxWindow* window, const wxString& name)
{
    const Atk& atk = Library();
    if (!atk.Usable())
        return;
    if (void* accessible = atk.Of(window))
        atk.set_name(accessible, name.utf8_str());
}

void ExposeStatusLine(wxWindow* bar, const wxString& status, const wxString& detail)
{
    const Atk& atk = Library();
    if (!atk.Usable())
        return;
    void* accessible = atk.Of(bar);
    if (!accessible)
        return;
    // wxGTK draws its status bar on a plain panel; ATK's own name for the role is "statusbar".
    const int status_bar = atk.role_for_name("statusbar");
    if (status_bar > 0)
        atk.set_role(accessible, status_bar);
    // Each setting is an event a screen reader may speak, even of the same text: only a
    // change is set. The detail (the countdown) changes every second and is no news.
    const wxScopedCharBuffer name = status.utf8_str();
    const char* old_name = atk.get_name(accessible);
    if (!old_name || std::strcmp(old_name, name.data()) != 0)
        atk.set_name(accessible, name.data());
    const wxScopedCharBuffer description = detail.utf8_str();
    const char* old_description = atk.get_description(accessible);
    if (!old_description || std::strcmp(old_description, description.data()) != 0)
        atk.set_description(accessible, description.data());
}

void StartWithoutFocus(wxWindow* frame, wxWindow*)
{
    using SetFocusWidget = void (*)(void* window, void* widget);
    static const auto set_focus =
        reinterpret_cast<SetFocusWidget>(dlsym(RTLD_DEFAULT, "gtk_window_set_focus"));
    if (set_focus && frame->GetHandle())
        set_focus(frame->GetHandle(), nullptr);
}
