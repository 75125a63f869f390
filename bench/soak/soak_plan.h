#pragma once

// What the soak does around one transfer: the settings it is sent with, the image, and
// what happens to the ports and the instrument before it.
struct SoakStep
{
    int packet_choice = 0; // 0, 1, 2: the Packet size menu's items in order
    bool largest = false;  // the largest image; otherwise one of the small ones
    int small_image = 0;
    bool rescan = false;
    // A new instrument before this transfer, judging this many transfers (0: the one
    // running keeps judging).
    int instrument_transfers = 0;
    int pause_seconds = 0;
};

// Small images the plan rotates through.
constexpr int soak_small_images = 5;

SoakStep PlanStep(int index, int transfers);
