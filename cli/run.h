#pragma once

// tarvin-send: everything between the command line and the exit status.
// Nothing escapes it but std::bad_alloc.
int RunTarvinSend(int argc, char** argv);
