// The installed updater started with a standard stream closed, as a shell's `<&-`,
// `>&-` and `2>&-` leave it: the display connection must not take that descriptor and
// receive the console lines.

#include "tests/e2e/installed_updater.h"

class UpdaterWithClosedStreams : public UpdaterE2eTest, public testing::WithParamInterface<std::vector<int>>
{
};

TEST_P(UpdaterWithClosedStreams, ShowsItsWindowAndAnswers)
{
    ASSERT_TRUE(jack.Start());
    ASSERT_TRUE(instrument.Start({"--timeout", "60"}));
    // Loading it writes the console lines at start-up.
    InstallFirmware(HexFileText("ORVANE-TARVIN-01 Closed streams", CountingBytes(512, 0x11, 5)));
    closed_streams = GetParam();
    // Painted: the Update button is found on the screen.
    ASSERT_TRUE(StartUpdater());
    EXPECT_EQ(QuitUpdater(), 0);
}

INSTANTIATE_TEST_SUITE_P(Streams, UpdaterWithClosedStreams,
                         testing::Values(std::vector<int>{0}, std::vector<int>{1}, std::vector<int>{2},
                                         std::vector<int>{0, 1, 2}),
                         [](const testing::TestParamInfo<std::vector<int>>& info) {
                             std::string name = "Closed";
                             for (int fd : info.param)
                                 name += std::to_string(fd);
                             return name;
                         });
