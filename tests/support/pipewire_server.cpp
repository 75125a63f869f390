#include "tests/support/pipewire_server.h"

#include <dlfcn.h>
#include <jack/jack.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>

// Only what carries JACK's MIDI: the native protocol, nodes made by clients and the links
// between them, the default metadata the JACK library reads, and a driver that runs the
// graph on a timer. The real-time module is left out: the test needs no privileges.
// The quantum is PipeWire's default at its default rate: cycles of 21 ms, as on a desktop.
static const char kConfig[] = R"(context.properties = {
    core.daemon = true
    core.name = pipewire-0
    default.clock.rate = 48000
    default.clock.quantum = 1024
    default.clock.min-quantum = 1024
    default.clock.max-quantum = 1024
}
context.spa-libs = {
    support.* = support/libspa-support
}
context.modules = [
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-metadata }
    { name = libpipewire-module-spa-node-factory }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-access }
    { name = libpipewire-module-adapter }
    { name = libpipewire-module-link-factory }
]
context.objects = [
    { factory = metadata args = { metadata.name = default } }
    { factory = spa-node-factory
        args = {
            factory.name = support.node.driver
            node.name = Dummy-Driver
            priority.driver = 20000
        }
    }
]
)";

bool JackIsPipeWire()
{
    Dl_info info;
    return dladdr(reinterpret_cast<void*>(&jack_client_open), &info) != 0 && info.dli_fname &&
           std::string(info.dli_fname).find("pipewire") != std::string::npos;
}

static void Silent(const char*)
{}

// Whether an activated client of ours sees a cycle of the graph begin within 100 ms.
static bool Cycling(std::chrono::milliseconds within)
{
    jack_set_error_function(Silent);
    jack_set_info_function(Silent);
    jack_client_t* client = jack_client_open("tarvin-test-probe", JackNoStartServer, nullptr);
    if (!client)
        return false;
    bool cycling = false;
    if (jack_activate(client) == 0) {
        const auto deadline = std::chrono::steady_clock::now() + within;
        while (!cycling && std::chrono::steady_clock::now() < deadline) {
            jack_nframes_t frames;
            jack_time_t start, next;
            float period;
            cycling = jack_get_cycle_times(client, &frames, &start, &next, &period) == 0 && start != 0 &&
                      jack_get_time() - start < 100000;
            if (!cycling)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    jack_client_close(client);
    return cycling;
}

PipeWireServer::~PipeWireServer()
{
    Stop();
    if (env_set_) {
        if (saved_runtime_dir_)
            setenv("XDG_RUNTIME_DIR", saved_runtime_dir_->c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }
}

testing::AssertionResult PipeWireServer::Start(std::chrono::milliseconds timeout)
{
    if (process_.Pid() > 0)
        return testing::AssertionFailure() << "PipeWireServer already started";
    if (!JackIsPipeWire())
        return testing::AssertionFailure()
               << "this program runs on JACK's own library, not PipeWire's: start it with LD_LIBRARY_PATH "
                  "at pipewire-jack's library folder";
    const std::string runtime = dir_.File("runtime");
    // PipeWire wants its runtime folder private, as the system's per-user one is.
    if (mkdir(runtime.c_str(), 0700) != 0)
        return testing::AssertionFailure() << "cannot make " << runtime;
    const std::string config = dir_.Write("pipewire.conf", kConfig);
    if (config.empty())
        return testing::AssertionFailure() << "cannot write the daemon's configuration";

    if (!env_set_) {
        if (const char* value = std::getenv("XDG_RUNTIME_DIR"))
            saved_runtime_dir_ = value;
        env_set_ = true;
    }
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // Either would send every client elsewhere.
    unsetenv("PIPEWIRE_RUNTIME_DIR");
    unsetenv("PIPEWIRE_REMOTE");
    if (auto started = process_.Start("pipewire", {"-c", config}); !started)
        return started;

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (Cycling(std::chrono::milliseconds(200)))
            return testing::AssertionSuccess();
        if (!process_.Running())
            return testing::AssertionFailure()
                   << "pipewire exited with status "
                   << process_.WaitExit(std::chrono::milliseconds(0)).value_or(-1) << "; its log:\n"
                   << Log();
        if (std::chrono::steady_clock::now() >= deadline) {
            const std::string log = Log();
            process_.Kill();
            return testing::AssertionFailure()
                   << "pipewire took no client within " << timeout.count() << " ms; its log:\n"
                   << log;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void PipeWireServer::Stop()
{
    Resume(std::chrono::milliseconds(0));
    if (process_.Pid() > 0)
        process_.Stop(std::chrono::seconds(5));
}

void PipeWireServer::Pause(std::chrono::milliseconds limit)
{
    Resume(std::chrono::milliseconds(0));
    std::lock_guard<std::mutex> lock(pause_mutex_);
    process_.Signal(SIGSTOP);
    paused_ = true;
    resume_guard_ = std::thread([this, limit] {
        std::unique_lock<std::mutex> lock(pause_mutex_);
        if (!pause_ended_.wait_for(lock, limit, [this] { return !paused_; })) {
            process_.Signal(SIGCONT);
            paused_ = false;
        }
    });
}

testing::AssertionResult PipeWireServer::Resume(std::chrono::milliseconds timeout)
{
    {
        std::lock_guard<std::mutex> lock(pause_mutex_);
        if (paused_) {
            process_.Signal(SIGCONT);
            paused_ = false;
        }
        pause_ended_.notify_all();
    }
    if (resume_guard_.joinable())
        resume_guard_.join();
    if (timeout.count() == 0)
        return testing::AssertionSuccess();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!Cycling(std::chrono::milliseconds(200))) {
        if (std::chrono::steady_clock::now() >= deadline)
            return testing::AssertionFailure()
                   << "pipewire did not run again within " << timeout.count() << " ms";
    }
    return testing::AssertionSuccess();
}
