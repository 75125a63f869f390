#pragma once

#include <string>
#include <vector>

#include "bench/soak/jack_census.h"
#include "bench/soak/process_figures.h"

// What a soak found.
struct SoakResult
{
    int transfers = 0;
    int passed = 0;                    // PASS lines of the instruments
    std::vector<std::string> failures; // one line for each transfer that did not pass
    ProcessFigures after_first;
    ProcessFigures after_last;
    long largest_resident_kb = 0;
    JackCensus census_after_first;
    JackCensus census_after_last;
    double seconds = 0;
};

// N transfers back to back through one application object and its window, on a private
// X server, to emulated instruments on a private JACK server. Progress goes to stderr.
SoakResult RunSoak(int transfers);
