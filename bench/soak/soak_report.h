#pragma once

#include "bench/soak/soak_run.h"

// Prints the table; true when every goal is met.
bool ReportSoak(const SoakResult& result);
