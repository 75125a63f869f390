/*
 * Reads resident memory and thread count from /proc/self/status and counts the entries of
 * /proc/self/fd; a figure that cannot be read stays at -1.
 */
#include "bench/soak/process_figures.h"

#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <string>

static int CountOpenFds()
{
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int count = 0;
    while (const dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.')
            ++count;
    closedir(dir);
    return count - 1; // the listing's own
}

ProcessFigures ReadProcessFigures()
{
    ProcessFigures figures;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // strtol skips the blanks after the label and stops at the unit, so "VmRSS:   5120 kB"
        // gives 5120.
        if (line.rfind("VmRSS:", 0) == 0)
            figures.resident_kb = std::strtol(line.c_str() + 6, nullptr, 10);
        else if (line.rfind("Threads:", 0) == 0)
            figures.threads = int(std::strtol(line.c_str() + 8, nullptr, 10));
    }
    figures.open_fds = CountOpenFds();
    return figures;
}
