#include "support/ChildProcess.h"

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/ChildExit.h"
#include "support/SpawnVectors.h"

namespace orvex::test {

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& environment, Signals signals) {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvex-child-XXXXXX").string();
    int fd = mkstemp(pattern.data());
    if (fd < 0) return;
    outputPath_ = pattern;

    SpawnVectors vectors(program, arguments, environment);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fd, STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t blocked;
    sigemptyset(&blocked);
    if (signals == Signals::HeldUntilRead) {
        for (int number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&blocked, number);
    }
    posix_spawnattr_setsigmask(&attributes, &blocked);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    if (posix_spawn(&pid_, program.c_str(), &actions, &attributes, vectors.argv(), vectors.envp()) != 0)
        pid_ = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(fd);
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (!outputPath_.empty()) std::filesystem::remove(outputPath_);
}

void ChildProcess::signal(int number) {
    if (pid_ > 0) kill(pid_, number);
}

std::optional<int> ChildProcess::wait(double seconds) {
    rusage usage{};
    auto status = waitForChildExit(pid_, seconds, &usage);
    if (status) {
        // Seconds and microseconds are joined: 1 s 250000 µs of user time and 500000 µs of system
        // time give 1.75.
        usage_ = ResourceUsage{usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                                   usage.ru_stime.tv_usec / 1e6,
                               usage.ru_maxrss};
    }
    return status;
}

std::string ChildProcess::output() const {
    std::ifstream in(outputPath_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::optional<double> ChildProcess::cpuSecondsSoFar() const {
    if (pid_ <= 0) return std::nullopt;
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return std::nullopt;
    // The command name in parentheses may hold spaces: the fields are counted after its closing one.
    const auto close = line.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    unsigned long long user = 0, system = 0;
    // The first field after the parenthesis is number 3, the state. Fields 14 and 15 are user and
    // system time in clock ticks: 150 and 50 at 100 ticks a second give 2.0.
    for (int index = 3; fields >> field; ++index) {
        if (index == 14) user = std::stoull(field);
        if (index == 15) {
            system = std::stoull(field);
            return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
        }
    }
    return std::nullopt;
}

}  // namespace orvex::test
