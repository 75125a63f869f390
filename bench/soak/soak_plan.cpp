#include "bench/soak/soak_plan.h"

#include <algorithm>

// One instrument judges this many transfers, then exits; the next one is a restart.
static const int instrument_run = 40;

SoakStep PlanStep(int index, int transfers)
{
    SoakStep step;
    step.largest = index % 50 == 25;
    // The largest image at the biggest packets: a few of them fit in a run of minutes.
    step.packet_choice = step.largest ? 2 : index % 3;
    step.small_image = (index / 7) % soak_small_images;
    step.rescan = index % 10 == 5;
    if (index % instrument_run == 0)
        step.instrument_transfers = std::min(instrument_run, transfers - index);
    // Mostly no pause; now and then a short one, so the pause's one-shot timer runs too.
    step.pause_seconds = index % 10 == 9 ? 1 : 0;
    return step;
}
