#include "cli/image_file.h"

#include <iostream>
#include <sstream>

#include "cli/exit_status.h"
#include "firmware/Firmware.h"
#include "firmware/load_status.h"

std::unique_ptr<Firmware> LoadImage(const std::string& path)
{
    auto image = std::make_unique<Firmware>();
    std::ostringstream console;
    std::streambuf* const old = std::cout.rdbuf(console.rdbuf());
    image->LoadHexFile(path.c_str());
    std::cout.rdbuf(old);
    if (image->loaded)
        return image;
    const char* status = LoadErrorText(image->error_code);
    std::string text = path + ": " + (status ? status : "Error: the file cannot be loaded.");
    if (!image->refusal.empty())
        text += "\n" + image->refusal;
    throw CommandError(EXIT_FILE_REFUSED, text);
}

std::string MissingEndRecordWarning(const Firmware& image)
{
    if (!image.is_hex || image.end_record_seen)
        return "";
    return "warning: the file has no end-of-file record; a download cut off at the end of a line "
           "looks exactly like this, so make sure the file is complete";
}

std::vector<std::string> ImageWarnings(const Firmware& image)
{
    std::vector<std::string> lines;
    if (std::string missing = MissingEndRecordWarning(image); !missing.empty())
        lines.push_back(std::move(missing));
    for (const LoadWarning& warning : image.warnings)
        lines.push_back("warning: " + warning.text);
    return lines;
}

void PrintImageWarnings(const Firmware& image)
{
    for (const std::string& line : ImageWarnings(image))
        std::cerr << "tarvin-send: " << line << "\n";
    std::cerr << std::flush;
}
