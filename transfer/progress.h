#pragma once

#include <string>

#include "transfer/transfer.h"

// What a running transfer has done and has left, and how it ended, in words. No toolkit
// here: the window and the command line say the same.

// Ticks still to come, after this step, until the trailer leaves: one for each data
// message left, one for the tick that finds the image exhausted, one for the trailer.
// Together with the header's they make the (D + 2) intervals of the estimate.
int StepsToTrailer(const TransferStep& step);

// "Message 12 of 239, about 57 s left": the messages out so far (the header counts) and
// the nominal time left, StepsToTrailer x interval_ms, so that it counts down evenly.
// Once the trailer has left: "All 239 messages sent, finishing".
std::string ProgressText(const TransferStep& step, int interval_ms);

// "Took 1 min 0 s", to the nearest second.
std::string TookText(long long ms);

// "Stopped after 12 of 239 messages": a transfer cancelled or failed with `sent` messages
// out of `messages`.
std::string StoppedText(int sent, int messages);
