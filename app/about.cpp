/*
 * Fills the toolkit's about box from the product constants, looking up their translations each
 * time it opens.
 */
#include "app/TarvinFrame.h"
#include "app/product.h"

#include <wx/aboutdlg.h>

void TarvinFrame::OnAbout(wxCommandEvent&)
{
    wxAboutDialogInfo info;
    // A text without a translation comes back unchanged.
    info.AddDeveloper(wxGetTranslation(PRODUCT_DEVELOPERS[0]));
    info.AddDeveloper(wxGetTranslation(PRODUCT_DEVELOPERS[1]));
    info.SetVersion(wxGetTranslation(PRODUCT_VERSION), wxString());
    info.SetDescription(wxGetTranslation(PRODUCT_DESCRIPTION));
    info.SetCopyright(PRODUCT_COPYRIGHT);
    wxAboutBox(info, nullptr);
}
