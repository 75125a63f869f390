#include "cli/run.h"

int main(int argc, char** argv)
{
    return RunTarvinSend(argc, argv);
}
