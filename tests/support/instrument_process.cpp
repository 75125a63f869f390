#include "tests/support/instrument_process.h"

#include <sstream>

#include "tests/support/jack_server.h"

testing::AssertionResult InstrumentProcess::Start(const std::vector<std::string>& args,
                                                  std::chrono::milliseconds timeout)
{
    std::string port = kDefaultPort;
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "--port")
            port = args[i + 1];
    }
    if (auto started = process_.Start(TARVIN_INSTRUMENT, args); !started)
        return started;

    // The instrument exits at once when it cannot open its port; no need to wait out the timeout then.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (process_.Running()) {
        jack_port_ = WaitForJackPort(port, std::chrono::milliseconds(200));
        if (!jack_port_.empty())
            return testing::AssertionSuccess();
        if (std::chrono::steady_clock::now() >= deadline) {
            process_.Kill();
            return testing::AssertionFailure()
                   << "the instrument's port '" << port << "' did not show within " << timeout.count()
                   << " ms; its output:\n"
                   << Output();
        }
    }
    return testing::AssertionFailure() << "the instrument exited with status "
                                       << process_.WaitExit(std::chrono::milliseconds(0)).value_or(-1)
                                       << " before its port showed; its output:\n"
                                       << Output();
}

std::vector<std::string> InstrumentProcess::Verdicts() const
{
    std::vector<std::string> lines;
    std::istringstream in(Output());
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("PASS", 0) == 0 || line.rfind("FAIL", 0) == 0)
            lines.push_back(line);
    }
    return lines;
}
