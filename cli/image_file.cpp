#include "cli/image_file.h"

#include <iostream>

#include "cli/exit_status.h"
#include "firmware/load_status.h"
#include "transfer/terminal_text.h"

LoadResult LoadImage(const std::string& path)
{
    LoadResult load = LoadHexFile(path.c_str());
    if (load.loaded())
        return load;
    const char* status = LoadErrorText(load.refusal.code);
    std::string text = TerminalText(path) + ": " + (status ? status : "Error: the file cannot be loaded.");
    if (!load.refusal.reason.empty())
        text += "\n" + load.refusal.reason;
    throw CommandError(EXIT_FILE_REFUSED, text);
}

std::string MissingEndRecordWarning(const LoadResult& load)
{
    if (!load.is_hex || load.end_record_seen)
        return "";
    return "warning: the file has no end-of-file record; a download cut off at the end of a line "
           "looks exactly like this, so make sure the file is complete";
}

std::vector<std::string> ImageWarnings(const LoadResult& load)
{
    std::vector<std::string> lines;
    if (std::string missing = MissingEndRecordWarning(load); !missing.empty())
        lines.push_back(std::move(missing));
    for (const LoadWarning& warning : load.warnings)
        lines.push_back("warning: " + warning.text);
    return lines;
}

std::vector<std::string> WarningTexts(const LoadResult& load)
{
    std::vector<std::string> texts = ImageWarnings(load);
    for (std::string& text : texts)
        if (text.rfind("warning: ", 0) == 0)
            text.erase(0, 9);
    return texts;
}

void PrintImageWarnings(const LoadResult& load)
{
    for (const std::string& line : ImageWarnings(load))
        std::cerr << "tarvin-send: " << line << "\n";
    std::cerr << std::flush;
}
