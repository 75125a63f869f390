#include "transfer/update_schedule.h"

#include "firmware/Firmware.h"
#include "transfer/transfer.h"
#include "transfer/transfer_output.h"

namespace {

// Keeps every message the engine hands over, with the engine's time of the hand-over.
class ScheduleOutput : public TransferOutput
{
public:
    ScheduleOutput(UpdateSchedule& schedule, const std::chrono::steady_clock::time_point& now,
                   std::chrono::steady_clock::time_point start)
        : schedule_(schedule), now_(now), start_(start)
    {}
    void Send(const std::vector<unsigned char>& message) override
    {
        const auto at = std::chrono::duration_cast<std::chrono::milliseconds>(now_ - start_);
        schedule_.messages.push_back({at.count(), message});
    }
    void Close() override {}

private:
    UpdateSchedule& schedule_;
    const std::chrono::steady_clock::time_point& now_;
    const std::chrono::steady_clock::time_point start_;
};

} // namespace

std::vector<unsigned char> UpdateSchedule::Bytes() const
{
    std::vector<unsigned char> bytes;
    for (const ScheduledMessage& message : messages)
        bytes.insert(bytes.end(), message.bytes.begin(), message.bytes.end());
    return bytes;
}

UpdateSchedule ScheduleUpdate(const Firmware& image, int packet_size, int interval_ms, int pause_seconds)
{
    UpdateSchedule schedule;
    // The engine's clock stands still within a step and jumps to each step's due time.
    const std::chrono::steady_clock::time_point start{};
    std::chrono::steady_clock::time_point now = start;
    ScheduleOutput output(schedule, now, start);
    TransferEngine engine;
    engine.settings.packet_size = packet_size;
    engine.settings.interval_ms = interval_ms;
    engine.completion_pause_seconds = pause_seconds;
    engine.clock = [&now] { return now; };
    TransferStep step = engine.Start(image, output);
    while (step.next_delay_ms >= 0) {
        now = step.due;
        step = engine.Tick();
    }
    if (step.outcome == TransferOutcome::STEP_FINISHED)
        schedule.end_ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count() +
                          1000LL * engine.completion_pause_seconds;
    return schedule;
}
