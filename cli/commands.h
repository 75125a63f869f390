#pragma once

struct Options;

// Each returns the exit status; each throws CommandError for what ends it early, and
// std::bad_alloc.
int ListCommand(const Options& options);
int CheckCommand(const Options& options);
int ExportCommand(const Options& options);
int SendCommand(const Options& options);
