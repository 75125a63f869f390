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
using GetType = unsigned long (*)();
using IsA = int (*)(void* instance, unsigned long type);
using GetChild = void* (*)(void* bin);
using SetWidget = void (*)(void* label, void* widget);
using Callback = void (*)(void* widget, void* data);
using ForAll = void (*)(void* container, Callback callback, void* data);

struct Atk
{
    GetAccessible get_accessible = nullptr;
    SetText set_name = nullptr;
    SetText set_description = nullptr;
    GetText get_name = nullptr;
    GetText get_description = nullptr;
    RoleForName role_for_name = nullptr;
    SetRole set_role = nullptr;
    GetType scrolled_window_type = nullptr;
    GetType label_type = nullptr;
    IsA is_a = nullptr;
    GetChild bin_child = nullptr;
    SetWidget set_mnemonic_widget = nullptr;
    GetType combo_box_type = nullptr;
    GetType toggle_button_type = nullptr;
    GetType container_type = nullptr;
    ForAll for_all = nullptr;

    Atk()
    {
        get_accessible = reinterpret_cast<GetAccessible>(dlsym(RTLD_DEFAULT, "gtk_widget_get_accessible"));
        set_name = reinterpret_cast<SetText>(dlsym(RTLD_DEFAULT, "atk_object_set_name"));
        set_description = reinterpret_cast<SetText>(dlsym(RTLD_DEFAULT, "atk_object_set_description"));
        get_name = reinterpret_cast<GetText>(dlsym(RTLD_DEFAULT, "atk_object_get_name"));
        get_description = reinterpret_cast<GetText>(dlsym(RTLD_DEFAULT, "atk_object_get_description"));
        role_for_name = reinterpret_cast<RoleForName>(dlsym(RTLD_DEFAULT, "atk_role_for_name"));
        set_role = reinterpret_cast<SetRole>(dlsym(RTLD_DEFAULT, "atk_object_set_role"));
        scrolled_window_type = reinterpret_cast<GetType>(dlsym(RTLD_DEFAULT, "gtk_scrolled_window_get_type"));
        label_type = reinterpret_cast<GetType>(dlsym(RTLD_DEFAULT, "gtk_label_get_type"));
        is_a = reinterpret_cast<IsA>(dlsym(RTLD_DEFAULT, "g_type_check_instance_is_a"));
        bin_child = reinterpret_cast<GetChild>(dlsym(RTLD_DEFAULT, "gtk_bin_get_child"));
        set_mnemonic_widget =
            reinterpret_cast<SetWidget>(dlsym(RTLD_DEFAULT, "gtk_label_set_mnemonic_widget"));
        combo_box_type = reinterpret_cast<GetType>(dlsym(RTLD_DEFAULT, "gtk_combo_box_get_type"));
        toggle_button_type = reinterpret_cast<GetType>(dlsym(RTLD_DEFAULT, "gtk_toggle_button_get_type"));
        container_type = reinterpret_cast<GetType>(dlsym(RTLD_DEFAULT, "gtk_container_get_type"));
        for_all = reinterpret_cast<ForAll>(dlsym(RTLD_DEFAULT, "gtk_container_forall"));
    }
    bool Usable() const
    {
        return get_accessible && set_name && set_description && get_name && get_description &&
               role_for_name && set_role;
    }
    bool Is(void* widget, GetType type) const { return type && is_a && is_a(widget, type()); }
    // The widget that takes the focus: a list or a text of many lines is wxGTK's scrolled
    // window around it.
    void* FocusWidget(wxWindow* window) const
    {
        void* widget = window->GetHandle();
        if (widget && bin_child && Is(widget, scrolled_window_type))
            if (void* child = bin_child(widget))
                return child;
        return widget;
    }
    void* Of(wxWindow* window) const
    {
        void* widget = FocusWidget(window);
        return widget ? get_accessible(widget) : nullptr;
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
    // A choice's focus is on the button inside it, which GTK reports under its own name:
    // none, unless it has one of the choice's.
    void* widget = window->GetHandle();
    if (!widget || !atk.for_all || !atk.Is(widget, atk.combo_box_type))
        return;
    struct Naming
    {
        const Atk* atk;
        wxScopedCharBuffer name;
        static void Visit(void* child, void* data)
        {
            auto* naming = static_cast<Naming*>(data);
            const Atk& atk = *naming->atk;
            if (atk.Is(child, atk.toggle_button_type)) {
                if (void* accessible = atk.get_accessible(child))
                    atk.set_name(accessible, naming->name.data());
            } else if (atk.Is(child, atk.container_type)) {
                atk.for_all(child, &Naming::Visit, data);
            }
        }
    } naming{&atk, name.utf8_str()};
    atk.for_all(widget, &Naming::Visit, &naming);
}

void SetMnemonicTarget(wxWindow* label, wxWindow* control)
{
    // wxGTK leaves a label's mnemonic to GTK, which without a target of its own gives the
    // focus to whatever focusable container holds the label, not to the control beside it.
    const Atk& atk = Library();
    void* widget = label->GetHandle();
    void* target = atk.FocusWidget(control);
    if (atk.set_mnemonic_widget && widget && target && atk.Is(widget, atk.label_type))
        atk.set_mnemonic_widget(widget, target);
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
