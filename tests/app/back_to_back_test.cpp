// Updates one after the other through the real window and timer, as a repair bench runs
// them: each must open its port and reach the instrument whole.
#include "tests/app/updater_fixture.h"

#include "app/ids.h"
#include "tests/support/instrument_process.h"
#include "transfer/transfer.h"

namespace {

class BackToBackTest : public UpdaterTest
{
};

TEST_F(BackToBackTest, EveryUpdateOpensItsPortAndPasses)
{
    const int updates = 20;
    InstrumentProcess instrument;
    ASSERT_TRUE(instrument.Start({"--transfers", std::to_string(updates), "--timeout", "30"}));
    StartApp();
    Menu(ID_INTERVAL_FIRST); // 150 ms
    Load(HexFile("tiny.hex", 0x1000, std::vector<unsigned char>(40, 0x33)));

    for (int i = 0; i < updates; ++i) {
        SCOPED_TRACE("update " + std::to_string(i + 1));
        PressUpdate();
        ASSERT_TRUE(RunUntil([&] { return Controller().State() == TransferState::STATE_IDLE; },
                             std::chrono::seconds(5)));
        ASSERT_TRUE(boxes.empty()) << boxes[0].caption << ": " << boxes[0].message;
        ASSERT_EQ(Status(), "Download complete, sent 40 bytes");
    }
    ASSERT_TRUE(instrument.WaitExit(std::chrono::seconds(10)).has_value());
    EXPECT_EQ(instrument.Verdicts().size(), size_t(updates)) << instrument.Output();
    for (const std::string& verdict : instrument.Verdicts())
        EXPECT_EQ(verdict.rfind("PASS", 0), 0u) << verdict;
}

} // namespace
