#include "tests/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

static std::string FindProgram(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return program;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t begin = 0;
    while (begin <= dirs.size()) {
        size_t end = dirs.find(':', begin);
        if (end == std::string::npos)
            end = dirs.size();
        std::string candidate = dirs.substr(begin, end - begin) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        begin = end + 1;
    }
    return "";
}

ChildProcess::~ChildProcess()
{
    Kill();
}

testing::AssertionResult ChildProcess::Start(const std::string& program, const std::vector<std::string>& args,
                                             bool separate_error)
{
    if (pid_ > 0)
        return testing::AssertionFailure() << "ChildProcess already started";
    const std::string path = FindProgram(program);
    if (path.empty() || access(path.c_str(), X_OK) != 0) {
        return testing::AssertionFailure() << "cannot run " << program;
    }
    output_path_ = dir_.File("output.txt");
    error_path_ = separate_error ? dir_.File("error.txt") : output_path_;

    // Everything the child needs is made before the fork: after it, only calls that
    // are safe in a copy of a threaded process.
    std::vector<std::string> argv_text{path};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_text)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const int output_fd = open(output_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int null_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int error_fd = separate_error
                             ? open(error_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)
                             : output_fd;
    if (output_fd < 0 || null_fd < 0 || error_fd < 0)
        return testing::AssertionFailure() << "cannot open " << output_path_;
    const pid_t parent = getpid();

    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        dup2(null_fd, 0);
        dup2(output_fd, 1);
        dup2(error_fd, 2);
        for (int fd : closed_streams_)
            close(fd);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    const int fork_errno = errno;
    close(output_fd);
    close(null_fd);
    if (separate_error)
        close(error_fd);
    if (pid < 0)
        return testing::AssertionFailure() << "fork: " << std::strerror(fork_errno);
    pid_ = pid;
    status_.reset();
    return testing::AssertionSuccess();
}

std::optional<int> ChildProcess::WaitExit(std::chrono::milliseconds timeout)
{
    if (status_ || pid_ <= 0)
        return status_;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return status_;
        }
        if (r < 0 && errno != EINTR) {
            status_ = -1; // not our child any more; nothing to wait for
            return status_;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool ChildProcess::Running()
{
    return pid_ > 0 && !WaitExit(std::chrono::milliseconds(0));
}

void ChildProcess::Signal(int signal_number)
{
    if (Running())
        kill(pid_, signal_number);
}

int ChildProcess::Stop(std::chrono::milliseconds grace)
{
    Signal(SIGTERM);
    if (auto status = WaitExit(grace))
        return *status;
    Kill();
    return status_.value_or(-1);
}

void ChildProcess::Kill()
{
    if (!Running())
        return;
    kill(pid_, SIGKILL);
    WaitExit(std::chrono::seconds(10));
}

std::string ChildProcess::Output() const
{
    return output_path_.empty() ? "" : ReadFileText(output_path_);
}

std::string ChildProcess::ErrorOutput() const
{
    return error_path_.empty() ? "" : ReadFileText(error_path_);
}

int ChildProcess::CountInOutput(const std::string& text) const
{
    const std::string output = Output();
    int count = 0;
    for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + text.size()))
        ++count;
    return count;
}

bool ChildProcess::WaitForOutput(const std::string& text, std::chrono::milliseconds timeout, int times)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const bool running = Running();
        if (CountInOutput(text) >= times)
            return true;
        if (!running || std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
