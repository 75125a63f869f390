#pragma once

#include <string>
#include <vector>

#include "firmware/hex_loader.h"

// Loads `path` with the window's loader; its console lines are not shown here.
// Throws CommandError (EXIT_FILE_REFUSED) with the loader's reason when it refuses the file,
// so what it returns always holds an image.
LoadResult LoadImage(const std::string& path);

// The doubts about a loaded image: why the file may be incomplete or malformed.
std::vector<std::string> DoubtTexts(const LoadResult& load);
// Everything to warn of about a loaded image, the doubts first, then the loader's own
// warnings (overwritten bytes, lines after the end).
std::vector<std::string> WarningTexts(const LoadResult& load);
// Writes them to standard error, each after "tarvin-send: doubt: " or "tarvin-send: warning: ".
void PrintImageWarnings(const LoadResult& load);
// Throws CommandError (EXIT_DOUBTFUL_FILE) naming every doubt when there is any.
void RefuseDoubtfulImage(const std::string& path, const LoadResult& load);
