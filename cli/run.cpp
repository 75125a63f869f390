#include "cli/run.h"

#include <iostream>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/options.h"
#include "transfer/library_messages.h"

// Every error of every command becomes what the user sees here.
int RunTarvinSend(int argc, char** argv)
{
    try {
        const Options options = ParseOptions(argc, argv);
        if (options.verbose)
            ShowMidiLibraryMessages(true);
        if (options.command == "help") {
            std::cout << kUsageText << std::flush;
            return EXIT_DELIVERED;
        }
        if (options.command == "list")
            return ListCommand(options);
        if (options.command == "check")
            return CheckCommand(options);
        if (options.command == "export")
            return ExportCommand(options);
        return SendCommand(options);
    } catch (CommandError& error) {
        std::cerr << "tarvin-send: " << error.what() << std::endl;
        if (error.status == EXIT_USAGE)
            std::cerr << "Try 'tarvin-send --help'." << std::endl;
        return error.status;
    }
}
