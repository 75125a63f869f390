#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/exit_status.h"
#include "midi/midi_output.h"
#include "midi/service_answers.h"
#include "text/translation.h"

// A fresh output on the MIDI service. Throws CommandError (EXIT_PORT) when there is none.
std::unique_ptr<MidiOutput> MakeOutput(OutputUse use = OutputUse::send);

// The output ports' names, in the order `list` shows them.
// Throws CommandError (EXIT_PORT) when the MIDI service cannot list them.
std::vector<std::string> ListOutputPorts(MidiOutput* output = nullptr);

// Why `output` lists no port, in a line for the user: no MIDI service runs at all, or
// it has no port.
std::string NoPortText(MidiOutput& output);

// What the MIDI service answered (WhenServiceAnswers). Throws CommandError
// (EXIT_NOT_RESPONDING) when it did not answer in time.
template <typename Result> Result Answered(std::optional<Result> answer)
{
    if (!answer)
        throw CommandError(EXIT_NOT_RESPONDING, Tr(kServiceNotRespondingText));
    return std::move(*answer);
}

// The status of a failure of the MIDI service or one of its ports, as a TransferError says it.
int PortFailureStatus(const TransferError& error);
