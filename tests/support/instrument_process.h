#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tools/instrument/port_name.h"

// The emulated instrument (tarvin-instrument) run on the current JACK server.
// Start returns once its input port can be seen, so that an updater started next
// finds it in the port list it reads once at start-up.
class InstrumentProcess
{
public:
    static constexpr const char* kDefaultPort = kInstrumentPortName;

    // `args` are the instrument's own options; a "--port NAME" among them is followed.
    testing::AssertionResult Start(const std::vector<std::string>& args = {},
                                   std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // "Client:Port", as the MIDI library lists it on JACK.
    const std::string& JackPortName() const { return jack_port_; }
    std::optional<int> WaitExit(std::chrono::milliseconds timeout) { return process_.WaitExit(timeout); }
    std::string Output() const { return process_.Output(); }
    // The PASS and FAIL lines printed so far, in order.
    std::vector<std::string> Verdicts() const;
    ChildProcess& Process() { return process_; }

private:
    ChildProcess process_;
    std::string jack_port_;
};
