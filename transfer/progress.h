#pragma once

#include <string>

#include "transfer/transfer.h"

// What a running transfer has done and has left, and how it ended, in words. No toolkit
// here: the window and the command line say the same.

// Ticks still to come, after this step, until the port closes: one for each data message
// left, one for the tick that finds the image exhausted, one for the trailer and one for the
// close. Together with the header's they make the (D + 3) intervals of the estimate.
int StepsToClose(const TransferStep& step);

// What the user still waits for after this step: StepsToClose x interval_ms and the pause
// for the instrument to finish. At the header it is the whole estimate.
long long TimeLeftMs(const TransferStep& step, int interval_ms, int pause_ms);

// The words for where a transfer stands after `step`, the same in the window and on the
// command line. "Message 12 of 239, about 1 min 2 s left": the messages out so far (the
// header counts) and TimeLeftMs, nominal so that it counts down evenly. Once the trailer has
// left, no time is told: "All 239 messages sent, finishing". A transfer cancelled or failed:
// StoppedText. Every time here and below is rounded to the nearest second (DurationText).
std::string ProgressText(const TransferStep& step, int interval_ms, int pause_ms);

// ProgressText's running form for given figures: "Message 12 of 239, about 1 min 2 s left".
std::string MessageProgressText(int message, int messages, long long left_ms);

// "Took 1 min 0 s", to the nearest second: from the press to the outcome.
std::string TookText(long long ms);

// "Stopped after 12 of 239 messages": a transfer cancelled or failed with `sent` messages
// out of `messages`.
std::string StoppedText(int sent, int messages);
