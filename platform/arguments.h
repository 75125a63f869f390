#pragma once

#include <string>
#include <vector>

// The program's arguments as text that FilePath takes: on POSIX the bytes as given; on
// Windows the command line's UTF-16 made UTF-8, since `argv` there holds the ANSI code
// page's rendering, which loses every character outside it.
std::vector<std::string> ProgramArguments(int argc, char** argv);
