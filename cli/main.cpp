#include "cli/run.h"
#include "platform/standard_streams.h"

int main(int argc, char** argv)
{
    OpenClosedStandardStreams();
    return RunTarvinSend(argc, argv);
}
