#pragma once

#include <vector>

struct UpdateSchedule;

// A Standard MIDI File of type 0 that plays an update: each message a System Exclusive event
// at its time, and the end of the track once the pause for the instrument is over. One tick
// is one millisecond (500 ticks a quarter note at 120 beats a minute, the tempo a file
// without one plays at, and said in the file all the same).
std::vector<unsigned char> StandardMidiFile(const UpdateSchedule& schedule);

inline constexpr int kMidiFileTicksPerQuarter = 500;
inline constexpr int kMidiFileMicrosecondsPerQuarter = 500000;
