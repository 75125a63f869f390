#include "transfer/delivery.h"

#include <algorithm>

#include "transfer/transfer_output.h"
#include "text/translation.h"

static DeliveryVerdict Failed(const std::string& error)
{
    DeliveryVerdict verdict;
    verdict.delivery = Delivery::FAILED;
    verdict.error = error;
    return verdict;
}

DeliveryVerdict JudgeDelivery(const TransferStep& ending, TransferOutput* output)
{
    switch (ending.outcome) {
    case TransferOutcome::STEP_CANCELLED: {
        DeliveryVerdict verdict;
        verdict.delivery = Delivery::CANCELLED;
        return verdict;
    }
    case TransferOutcome::STEP_FAILED: {
        DeliveryVerdict verdict = Failed(ending.error);
        if (ending.unconfirmed)
            verdict.delivery = Delivery::UNCONFIRMED;
        return verdict;
    }
    case TransferOutcome::STEP_FINISHED: {
        // Whatever reached the destination from the header to now, however briefly, spoils
        // the update; the trailer having left is not enough.
        DeliveryVerdict verdict;
        try {
            verdict.fell_behind = output ? std::max(0, output->EndWatch()) : 0;
        } catch (TransferError& error) {
            return Failed(error.what());
        }
        verdict.delivery = verdict.fell_behind > 0 ? Delivery::FELL_BEHIND : Delivery::DELIVERED;
        return verdict;
    }
    case TransferOutcome::STEP_REFUSED:
        return Failed("the image is not loaded");
    default:
        return Failed("the transfer stopped unexpectedly");
    }
}

std::string UnconfirmedText(const std::string& error)
{
    return FormatText(Tr(N_("%s All the messages were handed over, the last one too, but whether it "
                            "reached the instrument is not known. If the instrument does not show that "
                            "the update is complete, send the firmware again once the MIDI service "
                            "responds.")),
                      {error});
}

Delivery OverallDelivery(const std::vector<Delivery>& deliveries)
{
    const auto any = [&](Delivery d) {
        return std::find(deliveries.begin(), deliveries.end(), d) != deliveries.end();
    };
    // A failure says more than a warning; a cancel is what the user did to all of them.
    for (Delivery d : {Delivery::CANCELLED, Delivery::FAILED, Delivery::UNCONFIRMED, Delivery::FELL_BEHIND})
        if (any(d))
            return d;
    return Delivery::DELIVERED;
}
