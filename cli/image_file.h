#pragma once

#include <memory>
#include <string>
#include <vector>

class Firmware;

// Loads `path` with the window's loader, keeping its console lines off standard output.
// Throws CommandError (EXIT_FILE_REFUSED) with the loader's reason when it refuses the file.
std::unique_ptr<Firmware> LoadImage(const std::string& path);

// The warning for a HEX file without an end-of-file record; empty when there is none to give.
std::string MissingEndRecordWarning(const Firmware& image);

// Every warning about a loaded image, each "warning: ..." as a line is to read: the missing
// end-of-file record, then the loader's own (overwritten bytes, lines after the end).
std::vector<std::string> ImageWarnings(const Firmware& image);
// Writes them to standard error, each after "tarvin-send: ".
void PrintImageWarnings(const Firmware& image);
