#include "tests/app/updater_fixture.h"

#include <algorithm>
#include <vector>

#include <wx/gauge.h>
#include <wx/sizer.h>

#include "app/ids.h"
#include "transfer/packet.h"

namespace {

using WindowTest = UpdaterTest;

TEST_F(WindowTest, StartsWithOnePortSelected)
{
    AddPort("Synth In");
    StartApp();
    // No event loop has run yet: "Select a device" and "Packet size and timing" were never painted.
    EXPECT_EQ(Frame().GetTitle(), "Tarvin Firmware Updater");
    EXPECT_EQ(Status(), "Ready");
    EXPECT_EQ(Page().DeviceLine()->GetLabel(), "Device: Synth In");
    EXPECT_EQ(Page().SettingsLine()->GetLabel(), "One packet of 256 firmware bytes per 250 ms");
    EXPECT_EQ(Frame().Devices().Index(), 0);
    EXPECT_EQ(Controller().Settings().packet_size, 256);
    EXPECT_EQ(Controller().Settings().interval_ms, 250);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(WindowTest, FrameIsFixedSizeWithoutCloseBox)
{
    StartApp();
    wxFrame* frame = &Frame();
    EXPECT_EQ(frame->GetParent(), nullptr);
    EXPECT_TRUE(frame->IsShown());
    // wxCAPTION | wxCLIP_CHILDREN | wxSYSTEM_MENU | wxMINIMIZE_BOX
    EXPECT_EQ(frame->GetWindowStyleFlag(), 0x20400C00);
    EXPECT_FALSE(frame->HasFlag(wxRESIZE_BORDER));
    EXPECT_FALSE(frame->HasFlag(wxMAXIMIZE_BOX));
    EXPECT_FALSE(frame->HasFlag(wxCLOSE_BOX));
    // 400 x 300 at 100 %, grown to its longest texts (tests/app/window_fit_test.cpp), and
    // fixed there: a layout changes nothing, and the window manager is told so.
    const wxSize size = frame->GetSize();
    EXPECT_GE(size.x, 400);
    EXPECT_GE(size.y, 300);
    EXPECT_EQ(frame->GetMinSize(), size);
    EXPECT_EQ(frame->GetMaxSize(), size);
    RunFor(std::chrono::milliseconds(200));
    EXPECT_EQ(frame->GetSize(), size);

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
    TarvinFrame& frame = Frame();
    const UpdaterWindowPage page(frame);
    wxSizer* sizer = frame.GetSizer();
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
        {page.DeviceLine(), wxEXPAND | wxLEFT | wxRIGHT | wxTOP},
        {page.FileLine(), wxEXPAND | wxLEFT | wxRIGHT},
        {page.FileNote(), wxEXPAND | wxLEFT | wxRIGHT}, // shown only with warnings or doubts
        {page.SettingsLine(), wxEXPAND | wxALL},
        {page.WireNote(), wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM}, // shown only when a cable cannot keep up
        {page.UpdateButton(), wxALIGN_CENTER | wxALL},
        {page.ExitButton(), wxALIGN_CENTER | wxALL},
        {page.ProgressGauge(), wxEXPAND | wxALL}, // no bottom alignment: meaningless here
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
        EXPECT_EQ(rows[i].control->GetParent(), &frame);
        EXPECT_EQ(item->IsShown(), rows[i].control != page.WireNote() && rows[i].control != page.FileNote());
        ++i;
    }
    // Made in the same order: the Tab key and a screen reader go through them top to bottom.
    std::vector<wxWindow*> made;
    for (wxWindow* child : frame.GetChildren()) {
        if (std::any_of(std::begin(rows), std::end(rows),
                        [&](const Row& row) { return row.control == child; }))
            made.push_back(child);
    }
    std::vector<wxWindow*> shown_order;
    for (const Row& row : rows)
        shown_order.push_back(row.control);
    EXPECT_EQ(made, shown_order);

    EXPECT_EQ(page.UpdateButton()->GetId(), 5003);
    EXPECT_EQ(page.UpdateButton()->GetLabel(), "&Update Firmware");
    EXPECT_EQ(page.UpdateButton()->GetSize(), wxSize(200, 20));
    EXPECT_EQ(page.ExitButton()->GetId(), 5101);
    EXPECT_EQ(page.ExitButton()->GetLabel(), "E&xit");
    EXPECT_TRUE(page.UpdateButton()->IsEnabled());
    EXPECT_TRUE(page.ExitButton()->IsEnabled());
    // Each control is the only one of the window's with its id: a page that finds it by its
    // id finds that control.
    for (const Row& row : rows)
        EXPECT_EQ(std::count_if(frame.GetChildren().begin(), frame.GetChildren().end(),
                                [&](wxWindow* child) { return child->GetId() == row.control->GetId(); }),
                  1)
            << row.control->GetId();
    EXPECT_EQ(page.ProgressGauge()->GetRange(), 32768);
    EXPECT_EQ(page.ProgressGauge()->GetValue(), 0);
    EXPECT_TRUE(page.ProgressGauge()->HasFlag(wxGA_HORIZONTAL));
}

} // namespace
