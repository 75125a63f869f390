// A file manager's drag in miniature, for the tests: a window that, pressed, drags the file
// named on its command line as a desktop's file manager does (XDND, a list of URIs).
// Prints "dragging" once the drag began, "accepted" once the window under the pointer has
// said it takes the file, so a test lets go only then, and "dropped" or "refused" at the end.
#include <wx/dnd.h>
#include <wx/wx.h>

#include <dlfcn.h>

#include <cstdio>

namespace {

// GLib's and GDK's functions, from the toolkit's own libraries; the build has no headers of theirs.
using ConnectData = unsigned long (*)(void* instance, const char* signal, void (*handler)(), void* data,
                                      void (*destroy_data)(void*, void*), int flags);
using SelectedAction = int (*)(void* context);

void Say(const char* what)
{
    std::printf("%s\n", what);
    std::fflush(stdout);
}

class DragSourceApp : public wxApp
{
public:
    bool OnInit() override
    {
        if (argc != 2)
            return false;
        file_ = argv[1];
        frame_ = new wxFrame(nullptr, wxID_ANY, "Drag source", wxPoint(600, 0), wxSize(150, 100));
        frame_->Bind(wxEVT_LEFT_DOWN, &DragSourceApp::OnPress, this);
        // The drag's context, to ask whether the window under the pointer takes the file.
        auto connect = reinterpret_cast<ConnectData>(dlsym(RTLD_DEFAULT, "g_signal_connect_data"));
        selected_action_ =
            reinterpret_cast<SelectedAction>(dlsym(RTLD_DEFAULT, "gdk_drag_context_get_selected_action"));
        if (!connect || !selected_action_)
            return false;
        // The drag begins on the frame's client area, where the toolkit's drop source works.
        void* const widget =
            frame_->m_wxwindow ? static_cast<void*>(frame_->m_wxwindow) : frame_->GetHandle();
        connect(widget, "drag-begin", reinterpret_cast<void (*)()>(&DragSourceApp::OnDragBegin), this,
                nullptr, 0);
        // The drag's own loop runs the toolkit's timers.
        timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            if (context_ && !accepted_ && selected_action_(context_) != 0) {
                accepted_ = true;
                Say("accepted");
            }
        });
        timer_.Start(20);
        frame_->Show();
        return true;
    }

private:
    static void OnDragBegin(void*, void* context, void* self)
    {
        static_cast<DragSourceApp*>(self)->context_ = context;
        Say("dragging");
    }

    void OnPress(wxMouseEvent&)
    {
        wxFileDataObject data;
        data.AddFile(file_);
        wxDropSource source(data, frame_);
        Say(source.DoDragDrop(wxDrag_CopyOnly) == wxDragCopy ? "dropped" : "refused");
        context_ = nullptr;
    }

    wxString file_;
    wxFrame* frame_ = nullptr;
    wxTimer timer_;
    SelectedAction selected_action_ = nullptr;
    void* context_ = nullptr;
    bool accepted_ = false;
};

} // namespace

wxIMPLEMENT_APP(DragSourceApp);
