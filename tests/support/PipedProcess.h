#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvex::test {

// A helper program a test talks to line by line: its standard input and output are pipes; standard
// error goes to the test's, or nowhere with `discardErrors` (for a program that could outlive a test
// process that was aborted, and so hold the test runner's output open). Ended (SIGTERM, then SIGKILL)
// and reaped when destroyed.
class PipedProcess {
public:
    PipedProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& environment = {}, bool discardErrors = false);
    ~PipedProcess();
    PipedProcess(const PipedProcess&) = delete;
    PipedProcess& operator=(const PipedProcess&) = delete;

    bool started() const { return pid_ > 0; }
    bool writeLine(const std::string& line);
    // The next line of its output, waiting at most `seconds` in real time.
    std::optional<std::string> readLine(double seconds);
    // Waits for it to end by itself; kills it when it does not within `seconds`. The exit status.
    std::optional<int> wait(double seconds);
    // SIGTERM, then SIGKILL after `seconds`.
    void terminate(double seconds = 5.0);
    void signal(int number);

private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    std::string buffered_;
};

}  // namespace orvex::test
