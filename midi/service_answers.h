#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

#include "midi/bounded_work.h"
#include "midi/midi_output.h"

// What `work` (making outputs, listing ports, opening one) returns, once the MIDI service
// answered it within kServiceAnswerBound; nothing when it did not: the work is then left to
// itself with what it holds, and the program ends through MainExitStatus. Throws what `work`
// throws. Both front ends wait on the service through this alone.
template <typename Result> std::optional<Result> WhenServiceAnswers(std::function<Result()> work)
{
    BoundedWork<Result> call(std::move(work));
    if (!call.WaitUntil(std::chrono::steady_clock::now() + kServiceAnswerBound)) {
        call.Abandon();
        return std::nullopt;
    }
    return call.Take();
}
