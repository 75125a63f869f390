#pragma once

struct Options;
class JsonLines;

// Each returns the exit status; each throws CommandError for what ends it early, and
// std::bad_alloc. With `json`, each also writes its objects there.
int ListCommand(const Options& options, JsonLines* json);
int CheckCommand(const Options& options, JsonLines* json);
int ExportCommand(const Options& options, JsonLines* json);
int SendCommand(const Options& options, JsonLines* json);
int CheckInterfaceCommand(const Options& options, JsonLines* json);
