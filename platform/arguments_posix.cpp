/*
 * Copies each argument's bytes unchanged, stopping before the null pointer that closes argv.
 */
#include "platform/arguments.h"

std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}
