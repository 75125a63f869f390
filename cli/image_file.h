#pragma once

#include <memory>
#include <string>

class Firmware;

// Loads `path` with the window's loader, keeping its console lines off standard output.
// Throws CommandError (EXIT_FILE_REFUSED) with the loader's reason when it refuses the file.
std::unique_ptr<Firmware> LoadImage(const std::string& path);

// The warning for a HEX file without an end-of-file record; empty when there is none to give.
std::string MissingEndRecordWarning(const Firmware& image);
