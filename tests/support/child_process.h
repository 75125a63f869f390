#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/files.h"

// A program run by a test. It dies with the test program, and its standard output
// and error go together to a file that the test can read at any time.
class ChildProcess
{
public:
    ChildProcess() = default;
    ~ChildProcess(); // kills and reaps it if it still runs
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts `program` (a path, or a name looked up in PATH) with `args`, in the
    // current environment, with standard input from /dev/null. With `separate_error`,
    // standard error goes to a file of its own (ErrorOutput) and Output is standard output.
    testing::AssertionResult Start(const std::string& program, const std::vector<std::string>& args,
                                   bool separate_error = false);
    // Set before Start: these of descriptors 0, 1 and 2 are closed in the child, as a
    // shell's `<&-`, `>&-` and `2>&-` leave them.
    void CloseStandardStreams(const std::vector<int>& descriptors) { closed_streams_ = descriptors; }

    // The exit status once it has ended (128 + the signal number if a signal ended
    // it), or nothing if it still runs after `timeout`.
    std::optional<int> WaitExit(std::chrono::milliseconds timeout);
    bool Running();
    void Signal(int signal_number);
    // SIGTERM, then SIGKILL if it still runs after `grace`; returns the exit status.
    int Stop(std::chrono::milliseconds grace = std::chrono::seconds(5));
    // SIGKILL and reap, as a crash would end it.
    void Kill();

    pid_t Pid() const { return pid_; }
    std::string Output() const;
    std::string ErrorOutput() const;
    const std::string& OutputPath() const { return output_path_; }
    // Waits until `text` appears `times` times in the output; false if it does not within
    // `timeout`.
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds timeout, int times = 1);
    // How many times `text` appears in the output so far.
    int CountInOutput(const std::string& text) const;

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
    TempDir dir_;
    std::string output_path_;
    std::string error_path_;
    std::vector<int> closed_streams_;
};
