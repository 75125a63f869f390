#pragma once

#include <string>
#include <vector>

#include "transfer/transfer.h"

class TransferOutput;

// How a transfer ended, as the window and tarvin-send both tell it: they render this
// judgement and make none of their own.
enum class Delivery
{
    DELIVERED,   // the trailer left, and the output's watch found nothing amiss to its end
    FELL_BEHIND, // delivered, but the MIDI service fell behind near a message: one may be lost
    FAILED,      // the output failed while sending, or its watch found the transfer spoiled
    CANCELLED,   // the user cancelled before the trailer left: no trailer went out
    UNCONFIRMED, // the trailer was handed over, but the MIDI service stopped answering at the
                 // close: whether it left is not known
};

struct DeliveryVerdict
{
    Delivery delivery = Delivery::FAILED;
    int fell_behind = 0; // Delivery::FELL_BEHIND: how many times the service did
    std::string error;   // Delivery::FAILED, UNCONFIRMED: what went wrong, in the output's own words

    // The instrument has had the whole image, trailer and all.
    bool Delivered() const { return delivery == Delivery::DELIVERED || delivery == Delivery::FELL_BEHIND; }
};

// The verdict on the step that ended a transfer. A cancel (TransferOutcome::STEP_CANCELLED)
// or a failure (STEP_FAILED) is judged as it comes, and `output` is not touched: it may be
// gone. A completed transfer (STEP_FINISHED) is judged once the pause for the instrument to
// finish is over or cut short: this ends the watch of `output` (TransferOutput::EndWatch),
// whose findings decide; no output, no findings. Any other step ends no transfer, and a
// driver that stops on one has failed.
DeliveryVerdict JudgeDelivery(const TransferStep& ending, TransferOutput* output);

// What the user is told of Delivery::UNCONFIRMED, after `error` (the output's words): the same
// words in the window and on the command line.
std::string UnconfirmedText(const std::string& error);

// What a run of several transfers at once (one to each port) comes to: a cancel, else a
// failure, else an unconfirmed one, else a fall behind, else delivered (also when there
// were none).
Delivery OverallDelivery(const std::vector<Delivery>& deliveries);
