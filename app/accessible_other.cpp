#include "app/accessible.h"

#include <wx/window.h>

#if wxUSE_ACCESSIBILITY
#include <wx/access.h>

namespace {
// Answers the name alone; for everything else (role, value, state) the system's own proxy
// of the native control answers, as without it.
class NamedAccessible : public wxAccessible
{
public:
    NamedAccessible(wxWindow* window, const wxString& name) : wxAccessible(window), name_(name) {}

    wxAccStatus GetName(int child, wxString* name) override
    {
        if (child != wxACC_SELF)
            return wxACC_NOT_IMPLEMENTED;
        *name = name_;
        return wxACC_OK;
    }

private:
    wxString name_;
};
} // namespace

void SetAccessibleName(wxWindow* window, const wxString& name)
{
    window->SetAccessible(new NamedAccessible(window, name));
}
#else
void SetAccessibleName(wxWindow*, const wxString&)
{}
#endif

// Windows and macOS give a label's mnemonic to the control after it in tab order.
void SetMnemonicTarget(wxWindow*, wxWindow*)
{}

// Windows's status bar is the system's own control, whose fields are read natively; on
// macOS nothing is added.
void ExposeStatusLine(wxWindow*, const wxString&, const wxString&)
{}

// macOS focuses no button unless the user turned on keyboard navigation of every control.
void StartWithoutFocus(wxWindow*, wxWindow* fallback)
{
#ifdef __WXMSW__
    fallback->SetFocus();
#else
    (void)fallback;
#endif
}
