// Proves that the sanitizer settings of scripts/sanitizers/sanitize.sh and scripts/sanitizers/tsan.sh turn
// each kind of report into a failed process and a report file: one deliberate fault per argument.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

// Written by two threads with nothing ordering them. Both start before either is joined,
// so the race is there however the threads happen to run.
static int unguarded;

int main(int argc, char** argv)
{
    const char* fault = argc > 1 ? argv[1] : "";
    if (std::strcmp(fault, "heap") == 0) {
        volatile char* bytes = new char[8];
        bytes[8] = 1;
        delete[] bytes;
    } else if (std::strcmp(fault, "overflow") == 0) {
        volatile int big = 0x7fffffff;
        std::printf("%d\n", big + argc);
    } else if (std::strcmp(fault, "leak") == 0) {
        static void* volatile lost;
        lost = std::malloc(64);
        lost = nullptr;
    } else if (std::strcmp(fault, "race") == 0) {
        std::thread first([] { ++unguarded; });
        std::thread second([] { ++unguarded; });
        first.join();
        second.join();
        std::printf("%d\n", unguarded);
    } else if (std::strcmp(fault, "none") != 0) {
        std::fputs("usage: canary heap|overflow|leak|race|none\n", stderr);
        return 2;
    }
    return 0;
}
