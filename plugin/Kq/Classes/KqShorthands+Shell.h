#pragma once

// Running a text as a command line through "/bin/sh -c": blocking with a time-out, or asynchronously
// with the output handed to the main queue. The text goes to the shell unchanged: running it is the
// job. The command runs in a process group of its own and is always reaped.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace kq {

// String.ShellCommandStatus: how a blocking run ended.
enum class ShellCommandStatus : std::int64_t {
    success = 0,
    successButNoAvailableDataReturnedEmpty = 1,
    terminated = 2,
    runExceptionError = 3,
};
// init(rawValue:): none outside 0...3.
std::optional<ShellCommandStatus> shellCommandStatus(std::int64_t rawValue);
inline std::int64_t rawValue(ShellCommandStatus status) {
    return static_cast<std::int64_t>(status);
}
// "Success", "Success with no available data", "Terminated", "Run Exception Error".
std::string description(ShellCommandStatus status);

struct ShellCommandResult {
    std::optional<std::string> output;
    std::optional<std::string> errorLog;
    ShellCommandStatus status;
};

// Runs the command, reading its standard output while it runs; its standard error is the caller's
// own when logErrors, else the null device. The limit is the time-out (10 s when 0), checked every
// 0.1 s: past it the command's group is sent SIGTERM (SIGKILL after a short grace) and the run
// returns `terminated` with no output. A command that exits with a non-zero status prints
// "❌ Process failed:" and still returns its output as `success`. Output beyond 64 MiB is not read:
// such a command stalls until the limit (one whose rest fits the pipe ends, its output cut at the
// last whole character, with a note on the system log). A command holding a NUL character is refused
// as a launch failure: the shell would run it cut short.
ShellCommandResult runShellCommand(const std::string& command, bool logErrors, double timeout);
// The output of runShellCommand with logErrors and the default limit.
std::optional<std::string> runShellScript(const std::string& command);
// Returns at once; a global queue launches the command, which runs with no limit; its standard output
// is decoded read by read on the descriptor queue (a character split between reads waits for its
// end; a read that is not UTF-8 adds nothing), up to 64 MiB, cut at the last whole character with a
// note on the system log. Once the command has exited (waited for by the descriptor queue, holding
// no worker of the global queues), `handle` is called on the main queue with the output and whether
// the command ended with a non-zero status; a command that cannot be launched (one holding a NUL
// character among them) gives "" and true. logErrors and timeout are unused.
void runShellScriptAsync(const std::string& command, bool logErrors, double timeout,
                         std::function<void(const std::string& output, bool failed)> handle);

}  // namespace kq
