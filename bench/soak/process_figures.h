#pragma once

// What the running process holds, read from /proc: the figures a leak shows in.
struct ProcessFigures
{
    long resident_kb = -1;
    int open_fds = -1;
    int threads = -1;
};

ProcessFigures ReadProcessFigures();
