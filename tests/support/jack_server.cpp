#include "tests/support/jack_server.h"

#include "tests/support/jack_namespace.h"

#include <jack/jack.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

static void Silent(const char*)
{}

namespace {

// A short-lived client on the current server, with libjack's complaints about a
// server that is not there (yet) kept off the test's output.
class ProbeClient
{
public:
    explicit ProbeClient(const char* server_name)
    {
        saved_error_ = jack_error_callback;
        saved_info_ = jack_info_callback;
        jack_set_error_function(Silent);
        jack_set_info_function(Silent);
        jack_status_t status;
        const int options = JackNoStartServer | (server_name ? JackServerName : 0);
        client_ =
            jack_client_open("tarvin-test-probe", static_cast<jack_options_t>(options), &status, server_name);
    }
    ~ProbeClient()
    {
        if (client_)
            jack_client_close(client_);
        jack_set_error_function(saved_error_);
        jack_set_info_function(saved_info_);
    }
    jack_client_t* get() const { return client_; }

private:
    jack_client_t* client_ = nullptr;
    void (*saved_error_)(const char*) = nullptr;
    void (*saved_info_)(const char*) = nullptr;
};

} // namespace

static std::optional<std::string> GetEnv(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

static void RestoreEnv(const char* name, const std::optional<std::string>& value)
{
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

// Every JACK client opens libjack's metadata database, a Berkeley DB environment whose
// region files (__db.*) lie in /dev/shm/jack_db-UID. A client or server killed while it
// held one of their mutexes leaves it held for good, and every later jack_client_open in
// this /dev/shm blocks on it. Nothing here uses metadata and the /dev/shm is this
// program's own, so each server starts on fresh regions; running processes keep theirs.
static void ForgetMetadataRegions()
{
    std::error_code ignored;
    for (const auto& folder : std::filesystem::directory_iterator("/dev/shm", ignored)) {
        if (folder.path().filename().string().rfind("jack_db-", 0) != 0)
            continue;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path(), ignored)) {
            if (entry.path().filename().string().rfind("__db.", 0) == 0)
                std::filesystem::remove(entry.path(), ignored);
        }
    }
}

// libjack's registry of running servers has room for eight (here, in the test's own
// /dev/shm). A server that dies without unregistering keeps its slot until a server of the
// same name starts again, and a test program run as a whole runs all its tests in one
// namespace; starting one under the name and stopping it cleanly frees the slot.
static void ReclaimServerName(const std::string& name)
{
    ForgetMetadataRegions();
    ChildProcess jackd;
    if (!jackd.Start("jackd", {"-n", name, "-r", "-d", "dummy"}))
        return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (jackd.Running() && std::chrono::steady_clock::now() < deadline &&
           !ProbeClient(name.c_str()).get()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    jackd.Stop(std::chrono::seconds(5));
}

JackServer::~JackServer()
{
    Resume(std::chrono::milliseconds(0));
    Stop();
    if (reclaim_)
        ReclaimServerName(name_);
    // A killed server leaves its semaphores and socket behind; the name is ours alone.
    if (!name_.empty()) {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ignored)) {
            if (entry.path().filename().string().find("_" + name_ + "_") != std::string::npos) {
                std::filesystem::remove(entry.path(), ignored);
            }
        }
    }
    if (env_set_) {
        RestoreEnv("JACK_DEFAULT_SERVER", saved_server_);
        RestoreEnv("JACK_NO_START_SERVER", saved_no_start_);
    }
}

testing::AssertionResult JackServer::Start(const std::vector<std::string>& driver_args,
                                           std::chrono::milliseconds timeout, LateClients late_clients)
{
    if (process_.Pid() > 0)
        return testing::AssertionFailure() << "JackServer already started";
    if (!PrivateJackRefusal().empty())
        return testing::AssertionFailure()
               << "no JACK server outside a /dev/shm of its own: " << PrivateJackRefusal();
    static std::atomic<int> counter{0};
    name_ = "tarvin-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++);

    std::vector<std::string> args{"-n", name_, "-r"};
    if (log_clients)
        args.push_back("-v");
    if (late_clients == LateClients::Wait)
        args.push_back("-S");
    args.insert(args.end(), {"-d", "dummy"});
    args.insert(args.end(), driver_args.begin(), driver_args.end());
    ForgetMetadataRegions();
    if (auto started = process_.Start("jackd", args); !started)
        return started;

    if (!env_set_) {
        saved_server_ = GetEnv("JACK_DEFAULT_SERVER");
        saved_no_start_ = GetEnv("JACK_NO_START_SERVER");
        env_set_ = true;
    }
    setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (ProbeClient(name_.c_str()).get())
            return testing::AssertionSuccess();
        if (!process_.Running()) {
            return testing::AssertionFailure()
                   << "jackd " << name_ << " exited with status "
                   << process_.WaitExit(std::chrono::milliseconds(0)).value_or(-1) << "; its log:\n"
                   << Log();
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            const std::string log = Log();
            process_.Kill();
            return testing::AssertionFailure()
                   << "jackd " << name_ << " took no client within " << timeout.count() << " ms; its log:\n"
                   << log;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

void JackServer::Pause(std::chrono::milliseconds limit)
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

// Whether the server began a cycle within the last 100 ms.
static bool Cycling()
{
    ProbeClient probe(nullptr);
    jack_nframes_t frames;
    jack_time_t start, next;
    float period;
    return probe.get() && jack_get_cycle_times(probe.get(), &frames, &start, &next, &period) == 0 &&
           jack_get_time() - start < 100000;
}

testing::AssertionResult JackServer::Resume(std::chrono::milliseconds timeout)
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
    while (!Cycling()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return testing::AssertionFailure()
                   << "jackd " << name_ << " did not run again within " << timeout.count() << " ms";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return testing::AssertionSuccess();
}

void JackServer::Stop()
{
    Resume(std::chrono::milliseconds(0));
    if (process_.Pid() <= 0)
        return;
    // A clean exit unregisters the server; anything else leaves its slot taken.
    if (process_.Stop(std::chrono::seconds(5)) != 0)
        reclaim_ = true;
}

void JackServer::Kill()
{
    Resume(std::chrono::milliseconds(0));
    process_.Kill();
    reclaim_ = true;
}

bool JackServer::Running()
{
    return process_.Running();
}

int JackServer::DeadClients() const
{
    // What a verbose server logs as it removes a client whose socket closed without a word.
    const std::string marker = "JackEngine::ClientKill ref = ";
    const std::string log = Log();
    int count = 0;
    for (size_t at = log.find(marker); at != std::string::npos; at = log.find(marker, at + 1))
        ++count;
    return count;
}

bool JackClientExists(const std::string& name)
{
    ProbeClient probe(nullptr);
    if (!probe.get())
        return false;
    char* uuid = jack_get_uuid_for_client_name(probe.get(), name.c_str());
    if (!uuid)
        return false;
    jack_free(uuid);
    return true;
}

testing::AssertionResult WaitForJackCycles(int cycles, std::chrono::milliseconds timeout)
{
    // Not activated: it takes no part in the graph, and reads the cycle times from shared memory.
    ProbeClient probe(nullptr);
    if (!probe.get())
        return testing::AssertionFailure() << "no JACK server to wait for";
    const auto cycle_start = [&] {
        jack_nframes_t frames;
        jack_time_t start = 0, next;
        float period;
        jack_get_cycle_times(probe.get(), &frames, &start, &next, &period);
        return start;
    };
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    jack_time_t seen = cycle_start();
    for (int left = cycles; left > 0;) {
        if (std::chrono::steady_clock::now() >= deadline)
            return testing::AssertionFailure() << "the JACK server ran " << cycles - left << " of " << cycles
                                               << " cycles in " << timeout.count() << " ms";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (const jack_time_t now = cycle_start(); now != seen) {
            seen = now;
            --left;
        }
    }
    return testing::AssertionSuccess();
}

// The ports of `probe`'s server whose own name is `port_name`.
static std::vector<std::string> PortsNamed(jack_client_t* probe, const std::string& port_name)
{
    std::vector<std::string> found;
    const char** ports = jack_get_ports(probe, nullptr, nullptr, 0);
    for (const char** p = ports; p && *p; ++p) {
        const std::string full = *p;
        const size_t colon = full.find(':');
        if (colon != std::string::npos && full.compare(colon + 1, std::string::npos, port_name) == 0) {
            found.push_back(full);
        }
    }
    jack_free(ports);
    return found;
}

std::vector<std::string> JackPortsNamed(const std::string& port_name)
{
    ProbeClient probe(nullptr);
    if (!probe.get())
        return {};
    return PortsNamed(probe.get(), port_name);
}

std::string WaitForJackPort(const std::string& port_name, std::chrono::milliseconds timeout)
{
    // One client for the whole wait. libjack's client close cancels the client's notification
    // thread, which holds a lock of the whole process while it takes in another client's
    // arrival or leaving; cancelled there, the lock stays held and this process's next close
    // waits for good. A client opened and closed at each poll while the awaited program's
    // client arrives met that (seen as a test stuck in jack_client_close).
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::optional<ProbeClient> probe;
    for (;;) {
        if (!probe || !probe->get())
            probe.emplace(nullptr);
        if (probe->get()) {
            std::vector<std::string> found = PortsNamed(probe->get(), port_name);
            if (!found.empty())
                return found.front();
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return "";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

PauseAtPortRegistration::PauseAtPortRegistration(JackServer& server, const std::string& port_name)
    : server_(server), port_name_(port_name)
{
    client_ = jack_client_open("tarvin-test-pauser", JackNoStartServer, nullptr);
    if (!client_)
        return;
    jack_set_port_registration_callback(client_, OnRegistration, this);
    if (jack_activate(client_) != 0) {
        jack_client_close(client_);
        client_ = nullptr;
    }
}

PauseAtPortRegistration::~PauseAtPortRegistration()
{
    if (!client_)
        return;
    // Closing talks to the server: it must run again by now.
    server_.Resume(std::chrono::seconds(10));
    jack_client_close(client_);
}

void PauseAtPortRegistration::OnRegistration(jack_port_id_t id, int registered, void* self)
{
    auto& pauser = *static_cast<PauseAtPortRegistration*>(self);
    jack_port_t* port = jack_port_by_id(pauser.client_, id);
    if (!registered || !port || pauser.port_name_ != jack_port_short_name(port))
        return;
    std::lock_guard<std::mutex> lock(pauser.mutex_);
    if (pauser.paused_)
        return;
    pauser.server_.Pause();
    pauser.paused_ = true;
    pauser.changed_.notify_all();
}

testing::AssertionResult PauseAtPortRegistration::WaitForPause(std::chrono::milliseconds timeout)
{
    if (!client_)
        return testing::AssertionFailure() << "no client could watch the server's ports";
    std::unique_lock<std::mutex> lock(mutex_);
    if (!changed_.wait_for(lock, timeout, [this] { return paused_; }))
        return testing::AssertionFailure()
               << "no port \"" << port_name_ << "\" came within " << timeout.count() << " ms";
    return testing::AssertionSuccess();
}
