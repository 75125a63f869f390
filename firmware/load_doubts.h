#pragma once

#include <string>
#include <vector>

#include "firmware/hex_loader.h"

// Something about a loaded file that makes it doubtful whether the image is what its
// maker meant to send, though the loader took it as the format has it: such a file is
// sent only on the user's explicit yes.
struct LoadDoubt
{
    enum Kind
    {
        NO_END_RECORD,    // a HEX file without an end-of-file record: it may have been cut short
        DATA_AFTER_END,   // data records after the end-of-file record, left out of the image
        UNDEFINED_RECORD, // a record of a type above 05 that carries data, left out of the image
        HEADER_UNWRITTEN, // no record wrote the header bytes at 0x1002 and 0x1003
    };
    Kind kind;
    int line; // the file's line it is about; 0 where there is none
    std::string text;
};

// The doubts about a loaded file, in the order of the kinds above; none after a refusal.
std::vector<LoadDoubt> LoadDoubts(const LoadResult& load);

// Everything a user should read about a loaded file before it goes out: the doubts' texts,
// then the loader's warnings'. Empty for a file with nothing to say, or refused.
std::vector<std::string> LoadNoteTexts(const LoadResult& load);

// What heads the doubts where a user is asked to send such a file anyway.
extern const char kDoubtfulFileText[];
