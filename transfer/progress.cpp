#include "transfer/progress.h"
#include "text/translation.h"

#include "transfer/pacing.h"

int StepsToClose(const TransferStep& step)
{
    if (step.outcome == TransferOutcome::STEP_WAITED)
        return 2;
    if (step.outcome != TransferOutcome::STEP_SENT)
        return 0;
    if (step.command == Command::CMD_TRAILER)
        return 1;
    // Header or data: what is left but the trailer, then the exhausted tick, the trailer and the close.
    return step.messages - step.message - 1 + 3;
}

long long TimeLeftMs(const TransferStep& step, int interval_ms, int pause_ms)
{
    return static_cast<long long>(StepsToClose(step)) * interval_ms + pause_ms;
}

std::string ProgressText(const TransferStep& step, int interval_ms, int pause_ms)
{
    if (step.outcome == TransferOutcome::STEP_CANCELLED || step.outcome == TransferOutcome::STEP_FAILED)
        return StoppedText(step.message, step.messages);
    if (step.outcome == TransferOutcome::STEP_FINISHED ||
        (step.outcome == TransferOutcome::STEP_SENT && step.command == Command::CMD_TRAILER))
        return FormatText(Tr(N_("All %s messages sent, finishing")), {std::to_string(step.messages)});
    return MessageProgressText(step.message, step.messages, TimeLeftMs(step, interval_ms, pause_ms));
}

std::string MessageProgressText(int message, int messages, long long left_ms)
{
    return FormatText(Tr(N_("Message %s of %s, %s left")),
                      {std::to_string(message), std::to_string(messages), DurationText(left_ms)});
}

std::string TookText(long long ms)
{
    return FormatText(Tr(N_("Took %s")), {SpanText(ms)});
}

std::string StoppedText(int sent, int messages)
{
    return FormatText(Tr(N_("Stopped after %s of %s messages")),
                      {std::to_string(sent), std::to_string(messages)});
}
