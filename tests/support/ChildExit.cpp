/*
 * Polls for a child's end until a deadline, then kills and reaps it; the caller's pid becomes -1
 * on both paths.
 */
#include "support/ChildExit.h"

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

namespace orvex::test {

std::optional<int> waitForChildExit(pid_t& pid, double seconds, rusage* usage) {
    // With 0 or a negative pid, wait4 and kill would address a process group or every process.
    if (pid <= 0) return std::nullopt;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        int status = 0;
        rusage used{};
        if (wait4(pid, &status, WNOHANG, &used) == pid) {
            pid = -1;
            if (usage) *usage = used;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        // Checked after the poll, so zero seconds still gives one look at the child.
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid = -1;
            return std::nullopt;
        }
        // Polling a child's exit: the only wait the process API offers with a bound.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace orvex::test
