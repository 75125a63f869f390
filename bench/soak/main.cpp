// Many transfers back to back through one updater; prints what it held before and after.
#include <cstdlib>

#include "app/TarvinLoader.h"
#include "bench/soak/soak_report.h"

wxIMPLEMENT_APP_NO_MAIN(TarvinLoader);

int main(int argc, char** argv)
{
    const int transfers = argc > 1 ? std::atoi(argv[1]) : 200;
    return transfers > 0 && ReportSoak(RunSoak(transfers)) ? 0 : 1;
}
