#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/exit_status.h"
#include "midi/bounded_work.h"
#include "midi/midi_output.h"
#include "text/translation.h"

// A fresh output on the MIDI service. Throws CommandError (EXIT_PORT) when there is none.
std::unique_ptr<MidiOutput> MakeOutput(OutputUse use = OutputUse::send);

// The output ports' names, in the order `list` shows them.
// Throws CommandError (EXIT_PORT) when the MIDI service cannot list them.
std::vector<std::string> ListOutputPorts(MidiOutput* output = nullptr);

// Why `output` lists no port, in a line for the user: no MIDI service runs at all, or
// it has no port.
std::string NoPortText(MidiOutput& output);


// What `work` (making outputs, listing ports) returns, once the MIDI service answered it
// within kServiceAnswerBound. Throws CommandError (EXIT_NOT_RESPONDING) when it did not: the
// work is then left to itself, and the program ends through MainExitStatus. Throws what
// `work` throws.
template <typename Result>
Result WhenServiceAnswers(std::function<Result()> work)
{
    BoundedWork<Result> call(std::move(work));
    if (!call.WaitUntil(std::chrono::steady_clock::now() + kServiceAnswerBound)) {
        call.Abandon();
        throw CommandError(EXIT_NOT_RESPONDING, Tr(kServiceNotRespondingText));
    }
    return call.Take();
}

// The status of a failure of the MIDI service or one of its ports, as a TransferError says it.
int PortFailureStatus(const TransferError& error);
