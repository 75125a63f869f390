#include "tests/app/updater_fixture.h"

#include "app/ids.h"
#include "transfer/packet.h"

using WindowTest = UpdaterTest;

TEST_F(WindowTest, StartsWithOnePortSelected)
{
    AddPort("Synth In");
    StartApp();
    EXPECT_EQ(App().main_frame->GetTitle(), "Tarvin Firmware Updater");
    EXPECT_EQ(Status(), "Ready");
    EXPECT_EQ(App().device_label->GetLabel(), "Device: Synth In:Synth In");
    EXPECT_EQ(App().settings_label->GetLabel(), "One packet of 256 firmware bytes per 250 ms");
    EXPECT_EQ(App().device_index, 0);
    EXPECT_EQ(PKT_DATA_SIZE, 256);
    EXPECT_EQ(INTERVAL, 250);
    EXPECT_TRUE(boxes.empty());
}
