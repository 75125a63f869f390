// Status field 1 while a transfer runs and once it is over; field 0 keeps its own texts.
#include "app/TarvinLoader.h"

#include <algorithm>

#include "transfer/pacing.h"
#include "transfer/progress.h"

using std::chrono::steady_clock;

void TarvinLoader::ShowProgress(const TransferStep& step)
{
    if (step.outcome != STEP_SENT && step.outcome != STEP_WAITED)
        return;
    if (step.command == CMD_HEADER)
        transfer_started = steady_clock::now();
    else if (step.command == CMD_TRAILER)
        took_ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(steady_clock::now() - transfer_started)
                .count();
    transfer_messages = step.messages;
    main_frame->SetStatusText(ProgressText(step, engine.settings.interval_ms), 1);
}

void TarvinLoader::ShowStopped(const TransferStep& step)
{
    // A header that could not leave: the whole transfer is still the one estimated.
    if (step.message == 0)
        transfer_messages = DataMessageCount(step.length, PKT_DATA_SIZE) + 2;
    main_frame->SetStatusText(StoppedText(step.message, std::max(transfer_messages, step.message)), 1);
}

void TarvinLoader::ShowTook()
{
    main_frame->SetStatusText(TookText(took_ms), 1);
}
