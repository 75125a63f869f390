#pragma once

#include <string>
#include <vector>

#include "firmware/hex_loader.h"

// Loads `path` with the window's loader; its console lines are not shown here.
// Throws CommandError (EXIT_FILE_REFUSED) with the loader's reason when it refuses the file,
// so what it returns always holds an image.
LoadResult LoadImage(const std::string& path);

// The warning for a HEX file without an end-of-file record; empty when there is none to give.
std::string MissingEndRecordWarning(const LoadResult& load);

// Every warning about a loaded image, each "warning: ..." as a line is to read: the missing
// end-of-file record, then the loader's own (overwritten bytes, lines after the end).
std::vector<std::string> ImageWarnings(const LoadResult& load);
// The same, each without its "warning: ".
std::vector<std::string> WarningTexts(const LoadResult& load);
// Writes them to standard error, each after "tarvin-send: ".
void PrintImageWarnings(const LoadResult& load);
