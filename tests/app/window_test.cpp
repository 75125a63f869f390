#include "tests/app/updater_fixture.h"

#include <wx/gauge.h>
#include <wx/sizer.h>

#include "app/ids.h"
#include "transfer/packet.h"

using WindowTest = UpdaterTest;

TEST_F(WindowTest, StartsWithOnePortSelected)
{
    AddPort("Synth In");
    StartApp();
    // No event loop has run yet: "Select a device" and "Packet size and timing" were never painted.
    EXPECT_EQ(App().main_frame->GetTitle(), "Tarvin Firmware Updater");
    EXPECT_EQ(Status(), "Ready");
    EXPECT_EQ(App().device_label->GetLabel(), "Device: Synth In:Synth In");
    EXPECT_EQ(App().settings_label->GetLabel(), "One packet of 256 firmware bytes per 250 ms");
    EXPECT_EQ(App().device_index, 0);
    EXPECT_EQ(PKT_DATA_SIZE, 256);
    EXPECT_EQ(INTERVAL, 250);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(WindowTest, FrameIsFixedSizeWithoutCloseBox)
{
    StartApp();
    wxFrame* frame = App().main_frame;
    EXPECT_EQ(frame->GetParent(), nullptr);
    EXPECT_TRUE(frame->IsShown());
    // wxCAPTION | wxCLIP_CHILDREN | wxSYSTEM_MENU | wxMINIMIZE_BOX
    EXPECT_EQ(frame->GetWindowStyleFlag(), 0x20400C00);
    EXPECT_FALSE(frame->HasFlag(wxRESIZE_BORDER));
    EXPECT_FALSE(frame->HasFlag(wxMAXIMIZE_BOX));
    EXPECT_FALSE(frame->HasFlag(wxCLOSE_BOX));
    EXPECT_EQ(frame->GetSize(), wxSize(400, 300));
    // The window is not fitted to its controls, not even once it has been laid out.
    RunFor(std::chrono::milliseconds(200));
    EXPECT_EQ(frame->GetSize(), wxSize(400, 300));

    EXPECT_EQ(frame->GetBackgroundColour(), wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    EXPECT_TRUE(frame->UseBgCol());
    EXPECT_FALSE(frame->InheritsBackgroundColour()); // its own colour, not handed to children

    wxStatusBar* status = frame->GetStatusBar();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->GetFieldsCount(), 2); // the second tells how long an update takes
    EXPECT_EQ(status->GetId(), 0);
    EXPECT_EQ(status->GetStatusText(0), "Ready");
}

// Top to bottom as the user sees them, with how the sizer places each one.
TEST_F(WindowTest, ControlsInSizerOrder)
{
    StartApp();
    TarvinLoader& app = App();
    wxSizer* sizer = app.main_frame->GetSizer();
    ASSERT_NE(sizer, nullptr);
    auto* box = dynamic_cast<wxBoxSizer*>(sizer);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetOrientation(), wxVERTICAL);

    struct Row
    {
        wxWindow* control;
        int flags;
    };
    const Row rows[] = {
        {app.device_label, wxEXPAND | wxALL},
        {app.settings_label, wxEXPAND | wxALL},
        {app.wire_note, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM}, // shown only when a cable cannot keep up
        {app.update_button, wxALIGN_CENTER | wxALL},
        {app.exit_button, wxALIGN_CENTER | wxALL},
        {app.progress_gauge, wxEXPAND | wxALL}, // no bottom alignment: meaningless here
    };
    const wxSizerItemList& items = sizer->GetChildren();
    ASSERT_EQ(items.size(), WXSIZEOF(rows));
    size_t i = 0;
    for (wxSizerItem* item : items) {
        SCOPED_TRACE(i);
        EXPECT_EQ(item->GetWindow(), rows[i].control);
        EXPECT_EQ(item->GetProportion(), 0);
        EXPECT_EQ(item->GetFlag(), rows[i].flags);
        EXPECT_EQ(item->GetBorder(), 10);
        EXPECT_EQ(rows[i].control->GetParent(), app.main_frame);
        EXPECT_EQ(item->IsShown(), rows[i].control != app.wire_note);
        ++i;
    }

    EXPECT_EQ(app.update_button->GetId(), 5003);
    EXPECT_EQ(app.update_button->GetLabel(), "&Update Firmware");
    EXPECT_EQ(app.update_button->GetSize(), wxSize(200, 20));
    EXPECT_EQ(app.exit_button->GetId(), 5101);
    EXPECT_EQ(app.exit_button->GetLabel(), "E&xit");
    EXPECT_TRUE(app.update_button->IsEnabled());
    EXPECT_TRUE(app.exit_button->IsEnabled());
    // Controls made with id -1 get ids of the toolkit's own, negative.
    EXPECT_LT(app.device_label->GetId(), 0);
    EXPECT_LT(app.settings_label->GetId(), 0);
    EXPECT_LT(app.progress_gauge->GetId(), 0);
    EXPECT_EQ(app.progress_gauge->GetRange(), 32768);
    EXPECT_EQ(app.progress_gauge->GetValue(), 0);
    EXPECT_TRUE(app.progress_gauge->HasFlag(wxGA_HORIZONTAL));
}
