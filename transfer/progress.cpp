#include "transfer/progress.h"

#include "transfer/pacing.h"

int StepsToTrailer(const TransferStep& step)
{
    if (step.outcome == STEP_WAITED)
        return 1;
    if (step.outcome != STEP_SENT || step.command == CMD_TRAILER)
        return 0;
    // Header or data: what is left but the trailer, then the exhausted tick and the trailer.
    return step.messages - step.message - 1 + 2;
}

std::string ProgressText(const TransferStep& step, int interval_ms)
{
    const std::string of = std::to_string(step.messages);
    if (step.outcome == STEP_SENT && step.command == CMD_TRAILER)
        return "All " + of + " messages sent, finishing";
    const long long left = static_cast<long long>(StepsToTrailer(step)) * interval_ms;
    return "Message " + std::to_string(step.message) + " of " + of + ", " + DurationText(left) + " left";
}

std::string TookText(long long ms)
{
    return "Took " + SpanText(ms);
}

std::string StoppedText(int sent, int messages)
{
    return "Stopped after " + std::to_string(sent) + " of " + std::to_string(messages) + " messages";
}
