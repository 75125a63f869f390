#include "cli/image_file.h"

#include <iostream>

#include "cli/exit_status.h"
#include "firmware/load_doubts.h"
#include "firmware/load_status.h"
#include "text/terminal_text.h"
#include "text/translation.h"

LoadResult LoadImage(const std::string& path)
{
    LoadResult load = LoadHexFile(path.c_str());
    if (load.loaded())
        return load;
    const char* status = LoadErrorText(load.refusal.code);
    std::string text = TerminalPath(path) + ": " +
                       TerminalText(WithSystemReason(
                           Tr(status ? status : N_("Error: the file cannot be loaded.")), load.refusal));
    // The loader's reason, translated where the catalogue has it whole.
    if (!load.refusal.reason.empty())
        text += "\n" + std::string(Tr(load.refusal.reason.c_str()));
    CommandError refused(EXIT_FILE_REFUSED, text);
    refused.system_reason = load.refusal.system_reason;
    throw refused;
}

std::vector<std::string> DoubtTexts(const LoadResult& load)
{
    std::vector<std::string> texts;
    for (const LoadDoubt& doubt : LoadDoubts(load))
        texts.push_back(doubt.text);
    return texts;
}

std::vector<std::string> WarningTexts(const LoadResult& load)
{
    return LoadNoteTexts(load);
}

void PrintImageWarnings(const LoadResult& load)
{
    const size_t doubts = LoadDoubts(load).size();
    const std::vector<std::string> texts = LoadNoteTexts(load);
    for (size_t i = 0; i < texts.size(); ++i)
        std::cerr << "tarvin-send: "
                  << FormatText(i < doubts ? Tr(N_("doubt: %s")) : Tr(N_("warning: %s")), {texts[i]}) << "\n";
    std::cerr << std::flush;
}

void RefuseDoubtfulImage(const std::string& path, const LoadResult& load)
{
    const std::vector<std::string> doubts = DoubtTexts(load);
    if (doubts.empty())
        return;
    std::string text = TerminalPath(path) + ": " + Tr(kDoubtfulFileText);
    for (const std::string& doubt : doubts)
        text += "\n  " + doubt;
    text += "\n" + std::string(Tr(N_("Nothing was sent. To send it all the same, give --send-anyway.")));
    throw CommandError(EXIT_DOUBTFUL_FILE, text);
}
