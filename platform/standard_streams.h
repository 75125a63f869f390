#pragma once

// Descriptors 0, 1 and 2 that a parent left closed (`<&-`, `>&-`, `2>&-`) would be
// handed to the next file, pipe or socket the program opens, and its console output
// would then go into that: into a stop pipe, a display connection, an output file.
// Call first thing in main, before any library opens anything.
//
// Opens the null device on each of them that is closed. A program that cannot have
// them ends here with status 127, having written nothing.
void OpenClosedStandardStreams();

// A write to a standard stream whose reader has gone (a pipe closed) fails from now on
// like any other write, instead of ending the program: what the program does then must
// not hang on who still reads it. Windows does so already.
void WritesWithoutReaderFail();
