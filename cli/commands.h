#pragma once

struct Options;
class JsonLines;
class StopRequest;

// Each returns the exit status; each throws CommandError for what ends it early, and
// std::bad_alloc. With `json`, each also writes its objects there.
int ListCommand(const Options& options, JsonLines* json);
int CheckCommand(const Options& options, JsonLines* json);
int ExportCommand(const Options& options, JsonLines* json);
int SendCommand(const Options& options, JsonLines* json);
int CheckInterfaceCommand(const Options& options, JsonLines* json);

// Ctrl+C watched for from now to the program's end, for the commands that
// send; a stop after their end changes nothing. Throws CommandError (EXIT_SENDING) when the
// system refuses.
StopRequest& WatchForStop();
