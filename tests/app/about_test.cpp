#include "tests/app/updater_fixture.h"

#include <dlfcn.h>

#include "app/product.h"

namespace {

// The About box is the toolkit's native dialog, outside the window tree and not modal,
// so it is read back through the GTK library the window runs on. The build has no GTK
// headers; the few functions used are looked up by name.
struct GtkListNode
{ // GList's layout
    void* data;
    GtkListNode* next;
    GtkListNode* prev;
};

template <class F> static F GtkFunction(const char* name)
{
    F f = reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
    EXPECT_NE(f, nullptr) << name;
    return f;
}

std::string Text(const char* text)
{
    return text ? text : "";
}

// What a shown About dialog says.
struct AboutContents
{
    std::string title;
    std::string program_name;
    std::string version;
    std::string comments;
    std::string copyright;
    std::vector<std::string> authors;
    std::string website;
    std::string license;
    bool has_documenters;
    bool has_artists;
    std::string translators;
};

std::vector<AboutContents> VisibleAboutDialogs()
{
    using Toplevels = GtkListNode* (*)();
    using FreeList = void (*)(GtkListNode*);
    using TypeOf = unsigned long (*)();
    using IsA = int (*)(void*, unsigned long);
    using GetText = const char* (*)(void*);
    using GetTexts = const char* const* (*)(void*);
    using GetBool = int (*)(void*);
    static const auto toplevels = GtkFunction<Toplevels>("gtk_window_list_toplevels");
    static const auto free_list = GtkFunction<FreeList>("g_list_free");
    static const auto about_type = GtkFunction<TypeOf>("gtk_about_dialog_get_type");
    static const auto is_a = GtkFunction<IsA>("g_type_check_instance_is_a");
    static const auto visible = GtkFunction<GetBool>("gtk_widget_get_visible");
    static const auto title = GtkFunction<GetText>("gtk_window_get_title");
    static const auto program_name = GtkFunction<GetText>("gtk_about_dialog_get_program_name");
    static const auto version = GtkFunction<GetText>("gtk_about_dialog_get_version");
    static const auto comments = GtkFunction<GetText>("gtk_about_dialog_get_comments");
    static const auto copyright = GtkFunction<GetText>("gtk_about_dialog_get_copyright");
    static const auto authors = GtkFunction<GetTexts>("gtk_about_dialog_get_authors");
    static const auto website = GtkFunction<GetText>("gtk_about_dialog_get_website");
    static const auto license = GtkFunction<GetText>("gtk_about_dialog_get_license");
    static const auto documenters = GtkFunction<GetTexts>("gtk_about_dialog_get_documenters");
    static const auto artists = GtkFunction<GetTexts>("gtk_about_dialog_get_artists");
    static const auto translators = GtkFunction<GetText>("gtk_about_dialog_get_translator_credits");

    std::vector<AboutContents> found;
    if (!toplevels || !about_type || !is_a)
        return found;
    GtkListNode* list = toplevels();
    for (GtkListNode* node = list; node; node = node->next) {
        void* w = node->data;
        if (!is_a(w, about_type()) || !visible(w))
            continue;
        AboutContents about{Text(title(w)),
                            Text(program_name(w)),
                            Text(version(w)),
                            Text(comments(w)),
                            Text(copyright(w)),
                            {},
                            Text(website(w)),
                            Text(license(w)),
                            false,
                            false,
                            Text(translators(w))};
        for (const char* const* a = authors(w); a && *a; ++a)
            about.authors.push_back(*a);
        const char* const* d = documenters(w);
        about.has_documenters = d && *d;
        const char* const* r = artists(w);
        about.has_artists = r && *r;
        found.push_back(about);
    }
    free_list(list);
    return found;
}

using AboutTest = UpdaterTest;

TEST_F(AboutTest, ShowsVersionDescriptionAndDevelopers)
{
    StartApp();
    ASSERT_TRUE(VisibleAboutDialogs().empty());
    ASSERT_TRUE(XWindowsNamed("^About").empty());

    Menu(wxID_ABOUT);
    ASSERT_TRUE(RunUntil([] { return !VisibleAboutDialogs().empty(); }, std::chrono::seconds(5)));
    RunFor(std::chrono::milliseconds(200));
    EXPECT_EQ(XWindowsNamed("^About").size(), 1u);

    const std::vector<AboutContents> shown = VisibleAboutDialogs();
    ASSERT_EQ(shown.size(), 1u);
    const AboutContents& about = shown[0];
    // No name of its own: the toolkit's default application name.
    EXPECT_EQ(about.program_name, wxTheApp->GetAppDisplayName().utf8_str().data());
    EXPECT_EQ(about.title, "About " + about.program_name);
    EXPECT_EQ(about.version, "1.0 RC 2");
    EXPECT_EQ(about.comments, "This program updates the firmware on the Tarvin line of Orvane synthesizers");
    EXPECT_EQ(about.authors, (std::vector<std::string>{PRODUCT_DEVELOPERS[0], PRODUCT_DEVELOPERS[1]}));
    // The toolkit shows "(C)" as the copyright sign.
    wxString copyright = wxString::FromUTF8(PRODUCT_COPYRIGHT);
    copyright.Replace("(C)", wxString::FromUTF8("\xC2\xA9"));
    EXPECT_EQ(wxString::FromUTF8(about.copyright.c_str()), copyright);
    EXPECT_FALSE(about.copyright.empty());
    EXPECT_EQ(about.website, "");
    EXPECT_EQ(about.license, "");
    EXPECT_FALSE(about.has_documenters);
    EXPECT_FALSE(about.has_artists);
    EXPECT_EQ(about.translators, "");

    // Not a message box, and the window behind it goes on as before.
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Status(), "Ready");
    EXPECT_TRUE(Frame().IsShown());
}

// Each About builds the box afresh; two in a row still show one box.
TEST_F(AboutTest, SecondAboutShowsTheSameBox)
{
    StartApp();
    Choose(wxID_ABOUT);
    ASSERT_TRUE(RunUntil([] { return !VisibleAboutDialogs().empty(); }, std::chrono::seconds(5)));
    Choose(wxID_ABOUT);
    RunFor(std::chrono::milliseconds(200));
    const std::vector<AboutContents> shown = VisibleAboutDialogs();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].version, "1.0 RC 2");
    EXPECT_EQ(shown[0].authors.size(), 2u);
}

} // namespace
