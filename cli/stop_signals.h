#pragma once

// SIGINT and SIGTERM as a readable file descriptor: the handler only writes a byte to a
// pipe, and the send loop sees it between its steps, never inside one.

// Installs the handlers. Throws CommandError (EXIT_SENDING) when the pipe cannot be made.
void CatchStopSignals();
// Readable once a stop signal came; -1 before CatchStopSignals.
int StopSignalFd();
bool StopRequested();
