#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvex::test {

// A program started by a test with its own arguments and extra environment, its output collected in
// files. SIGINT, SIGTERM and SIGHUP start out blocked in the child, so a signal sent at once is held
// until the program reads it; or none is, as a shell starts a program.
class ChildProcess {
public:
    enum class Signals { HeldUntilRead, Unblocked };
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& environment = {},
                 Signals signals = Signals::HeldUntilRead);
    ~ChildProcess();
    bool started() const { return pid_ > 0; }
    void signal(int number);
    // The exit status, or nothing when it did not end within `seconds` (it is then killed).
    std::optional<int> wait(double seconds);
    std::string output() const;  // standard output and error together
    // What the program used, once wait() saw it end.
    struct ResourceUsage {
        double cpuSeconds = 0;    // user and system
        long maxResidentKiB = 0;  // peak resident memory
    };
    std::optional<ResourceUsage> resourceUsage() const { return usage_; }
    // User and system time used so far by the running program, all its threads (10 ms steps).
    std::optional<double> cpuSecondsSoFar() const;

private:
    pid_t pid_ = -1;
    std::string outputPath_;
    std::optional<ResourceUsage> usage_;
};

}  // namespace orvex::test
