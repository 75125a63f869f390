#include "cli/run.h"

#include <iostream>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/json_lines.h"
#include "cli/option_table.h"
#include "cli/options.h"
#include "product_version.h"
#include "platform/files.h"
#include "platform/languages.h"
#include "platform/stop_request.h"
#include "text/catalogue.h"
#include "transfer/export_format.h"
#include "midi/library_messages.h"
#include "text/translation.h"

namespace {

// With --json, standard output carries the JSON lines alone: the human text, written to
// std::cout by every command, goes to standard error unchanged for as long as this lives.
class HumanTextToStandardError
{
public:
    explicit HumanTextToStandardError(bool active)
        : saved_(active ? std::cout.rdbuf(std::cerr.rdbuf()) : nullptr)
    {}
    ~HumanTextToStandardError()
    {
        if (saved_)
            std::cout.rdbuf(saved_);
    }
    HumanTextToStandardError(const HumanTextToStandardError&) = delete;
    HumanTextToStandardError& operator=(const HumanTextToStandardError&) = delete;

private:
    std::streambuf* saved_;
};

} // namespace

// A choice as the shells offer it beside its value: the Timing menu's words without the
// spaces that align them there ("64 bytes (Quarter)").
static std::string ChoiceDescription(const SettingChoice& choice)
{
    std::string words;
    for (const char* c = choice.menu_label; *c; ++c)
        if (*c != ' ' || (!words.empty() && words.back() != ' '))
            words += *c;
    return words;
}

// The human text in the user's language, from the catalogue installed with the program.
// JSON carries English alone, and the same texts go into it: with --json nothing is translated.
static void UseUserLanguage(bool json)
{
    static Catalogue catalogue;
    static bool looked = false;
    if (!looked) {
        looked = true;
        const std::filesystem::path program = ExecutablePath();
        const std::filesystem::path file =
            program.empty() ? program
                            : FindCatalogueFile(program.parent_path(), UserLanguages(), "tarvin-updater");
        if (!file.empty())
            catalogue.Load(file);
    }
    UseEnglishSystemWords(json);
    if (json || catalogue.empty())
        SetTextLookup(nullptr);
    else
        SetTextLookup([](const char* text) { return catalogue.Find(text); });
}

// Every error of every command becomes what the user sees here. `command` is the one
// asked for, once the options are read.
static int RunCommand(int argc, char** argv, std::string& command)
{
    const bool json_asked = JsonAsked(argc, argv);
    UseUserLanguage(json_asked);
    std::ostream standard_output(std::cout.rdbuf());
    JsonLines lines(standard_output);
    JsonLines* json = json_asked ? &lines : nullptr;
    const HumanTextToStandardError redirect(json_asked);
    try {
        const Options options = ParseOptions(argc, argv);
        command = options.command;
        if (options.verbose)
            ShowMidiLibraryMessages(true);
        if (options.command == "help") {
            std::cout << UsageText() << std::flush;
            if (json)
                json->Write(JsonObject("help").Text("usage", UsageText()));
            return EXIT_DELIVERED;
        }
        if (options.command == "version") {
            std::cout << VersionText("tarvin-send") << std::flush;
            if (json)
                json->Write(JsonObject("version"));
            return EXIT_DELIVERED;
        }
        if (options.command == "choices" && options.choices == "format") {
            for (const ExportFormatChoice& choice : kExportFormats)
                std::cout << choice.name << "\t" << choice.description << "\n";
            std::cout << std::flush;
            return EXIT_DELIVERED;
        }
        if (options.command == "choices") {
            const bool packet = options.choices == "packet";
            for (const SettingChoice& choice : packet ? kPacketSizeChoices : kIntervalChoices)
                std::cout << choice.value << "\t" << ChoiceDescription(choice) << "\n";
            std::cout << std::flush;
            return EXIT_DELIVERED;
        }
        if (options.command == "list")
            return ListCommand(options, json);
        if (options.command == "check")
            return CheckCommand(options, json);
        if (options.command == "export")
            return ExportCommand(options, json);
        if (options.command == "check-interface")
            return CheckInterfaceCommand(options, json);
        return SendCommand(options, json);
    } catch (CommandError& error) {
        std::cerr << "tarvin-send: " << error.what() << std::endl;
        if (error.status == EXIT_USAGE)
            std::cerr << Tr(N_("Try 'tarvin-send --help'.")) << std::endl;
        if (json) {
            JsonObject object = JsonError(error.status, error.what());
            if (!error.system_reason.empty())
                object.Text("system_reason", error.system_reason);
            json->Write(object);
        }
        return error.status;
    }
}

StopRequest& WatchForStop()
{
    static StopRequest stop;
    if (const std::string error = CatchStopSignals(stop, EXIT_CANCELLED); !error.empty())
        throw CommandError(EXIT_SENDING, FormatText(Tr(N_("cannot watch for Ctrl+C: %s")), {error}));
    return stop;
}

// "cannot write standard output: " and the system's words `why`, or words of our own
// where it has none left.
static std::string StandardOutputFailure(const std::string& why)
{
    return FormatText(Tr(N_("cannot write standard output: %s")),
                      {why.empty() ? Tr(N_("the write failed")) : why});
}

// As coreutils do at exit: an answer that never reached standard output is no success.
int RunTarvinSend(int argc, char** argv)
{
    std::string command;
    const int status = RunCommand(argc, argv, command);
    std::string why;
    if (StandardOutputWritten(why))
        return status;
    // A send goes on to its end whatever becomes of its report: a failure of its own says more.
    const bool delivered = command == "send" && status == EXIT_DELIVERED;
    std::cerr << "tarvin-send: "
              << (delivered
                      ? FormatText(Tr(N_("%s; the transfer was delivered")), {StandardOutputFailure(why)})
                      : StandardOutputFailure(why))
              << std::endl;
    return status == EXIT_DELIVERED ? EXIT_OUTPUT : status;
}
