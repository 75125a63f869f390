#include "tests/app/updater_fixture.h"

#include "transfer/packet.h"

namespace {

using SettingsTest = UpdaterTest;

// Each choice keeps the other setting as the choices before it left it.
TEST_F(SettingsTest, TimingChoicesSetSizeAndInterval)
{
    StartApp();
    const struct
    {
        int id;
        int size;
        int interval;
        const char* text;
    } steps[] = {
        {701, 64, 250, "One packet of 64 firmware bytes per 250 ms"},
        {801, 64, 150, "One packet of 64 firmware bytes per 150 ms"},
        {702, 128, 150, "One packet of 128 firmware bytes per 150 ms"},
        {803, 128, 500, "One packet of 128 firmware bytes per 500 ms"},
        {803, 128, 500, "One packet of 128 firmware bytes per 500 ms"}, // already selected
        {703, 256, 500, "One packet of 256 firmware bytes per 500 ms"},
        {802, 256, 250, "One packet of 256 firmware bytes per 250 ms"},
        {701, 64, 250, "One packet of 64 firmware bytes per 250 ms"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.id);
        Menu(step.id);
        EXPECT_EQ(Controller().Settings().packet_size, step.size);
        EXPECT_EQ(Controller().Settings().interval_ms, step.interval);
        EXPECT_EQ(Page().SettingsLine()->GetLabel(), step.text);
    }
    EXPECT_EQ(Frame().Devices().Index(), -1); // no port
    EXPECT_EQ(Status(), "Ready");
}

// The whole path of a click: the toolkit moves the mark and the handler applies the choice.
TEST_F(SettingsTest, ClickedChoicesMoveTheMarkAndApply)
{
    AddPort("A");
    AddPort("B");
    StartApp();
    Choose(502);
    EXPECT_EQ(Frame().Devices().Index(), 1);
    EXPECT_EQ(Page().DeviceLine()->GetLabel(), "Device: B");
    EXPECT_TRUE(Page().DeviceMenu()->IsChecked(502));
    EXPECT_FALSE(Page().DeviceMenu()->IsChecked(501));

    Choose(702);
    Choose(803);
    EXPECT_EQ(Controller().Settings().packet_size, 128);
    EXPECT_EQ(Controller().Settings().interval_ms, 500);
    EXPECT_EQ(Page().SettingsLine()->GetLabel(), "One packet of 128 firmware bytes per 500 ms");
    EXPECT_TRUE(Page().TimingMenu()->IsChecked(702));
    EXPECT_TRUE(Page().TimingMenu()->IsChecked(803));

    Choose(501);
    EXPECT_EQ(Frame().Devices().Index(), 0);
    EXPECT_EQ(Page().DeviceLine()->GetLabel(), "Device: A");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SettingsTest, DeviceChoiceSetsIndexAndLabel)
{
    AddPort("A");
    AddPort("B");
    StartApp();
    Menu(502);
    EXPECT_EQ(Frame().Devices().Index(), 1);
    EXPECT_EQ(Page().DeviceLine()->GetLabel(), "Device: B");
    Menu(502);
    EXPECT_EQ(Frame().Devices().Index(), 1);
    EXPECT_EQ(Page().DeviceLine()->GetLabel(), "Device: B");
    Menu(501);
    EXPECT_EQ(Frame().Devices().Index(), 0);
    EXPECT_EQ(Page().DeviceLine()->GetLabel(), "Device: A");
    // The device does not touch the transfer settings.
    EXPECT_EQ(Page().SettingsLine()->GetLabel(), "One packet of 256 firmware bytes per 250 ms");
}

// Headings and instruction lines carry no handler.
TEST_F(SettingsTest, HeadingsAndHelpLinesChangeNothing)
{
    AddPort("A");
    AddPort("B");
    StartApp();
    Choose(502);
    Choose(701);
    Choose(803);
    const wxString device = Page().DeviceLine()->GetLabel();
    const wxString settings = Page().SettingsLine()->GetLabel();
    EXPECT_EQ(settings, "One packet of 64 firmware bytes per 500 ms");

    const int ids[] = {700, 800, 901, 903, 904, 905, 906, 907, 908, 909, 910};
    for (int id : ids) {
        SCOPED_TRACE(id);
        Menu(id);
        Choose(id);
        EXPECT_EQ(Frame().Devices().Index(), 1);
        EXPECT_EQ(Controller().Settings().packet_size, 64);
        EXPECT_EQ(Controller().Settings().interval_ms, 500);
        EXPECT_EQ(Page().DeviceLine()->GetLabel(), device);
        EXPECT_EQ(Page().SettingsLine()->GetLabel(), settings);
        EXPECT_EQ(Status(), "Ready");
    }
    EXPECT_TRUE(Page().DeviceMenu()->IsChecked(502));
    EXPECT_TRUE(Page().TimingMenu()->IsChecked(701));
    EXPECT_TRUE(Page().TimingMenu()->IsChecked(803));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(file_dialogs, 0);
}

} // namespace
