#include "cli/run.h"
#include "platform/arguments.h"
#include "platform/standard_streams.h"
#include "midi/bounded_work.h"

int main(int argc, char** argv)
{
    OpenClosedStandardStreams();
    std::vector<std::string> arguments = ProgramArguments(argc, argv);
    std::vector<char*> words;
    for (std::string& argument : arguments)
        words.push_back(argument.data());
    words.push_back(nullptr);
    // A MIDI service that never answered may have left a thread inside its library.
    return MainExitStatus(RunTarvinSend(int(arguments.size()), words.data()));
}
