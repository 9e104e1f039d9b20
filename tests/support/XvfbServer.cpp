/*
 * Starts Xvfb as a child process and learns its display number through a pipe, which also tells
 * the constructor that the server is ready. Failure throws nothing here: display_ stays empty and
 * error_ gives the reason. The destructor calls stop(), which also ends a child that was spawned
 * but never reported a number.
 */
#include "support/XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

extern char** environ;

namespace orvex::test {

namespace {

// Reads the display number Xvfb writes once it accepts connections; bounded by `seconds`.
std::string readDisplayNumber(int fd, double seconds) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The number may arrive in pieces, so reading goes on until the newline; "99\n" gives "99".
    while (text.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Must come before poll, which would wait without limit on a negative timeout.
        if (left.count() <= 0) return "";
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return "";
        char buffer[32];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        // Zero means the write end closed, as when the server exits early.
        if (n <= 0) return "";
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text.substr(0, text.find('\n'));
}

}  // namespace

XvfbServer::XvfbServer(const std::string& screen) {
    const std::string program = ORVEX_XVFB;
    if (program.empty() || access(program.c_str(), X_OK) != 0) {
        error_ = "Xvfb is not installed (Debian package xvfb; scripts/install-deps installs it)";
        return;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error_ = "cannot make a pipe";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's copy of the write end keeps its number but loses close-on-exec.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The 3 after -displayfd must match the descriptor set up above. -noreset keeps the server's
    // state when its last client leaves.
    std::vector<std::string> args{program,     "-displayfd", "3",        "-screen",    "0",    screen,
                                  "-nolisten", "tcp",        "-noreset", "+extension", "RANDR"};
    std::vector<char*> argv;
    // These pointers lead into args, which must stay unchanged until the spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // A failed spawn leaves the pid unspecified; -1 makes stop() do nothing.
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held this end open, a dead child would not end the read, and failure would
    // take the full 20 seconds.
    close(fds[1]);
    if (pid_ > 0) {
        const std::string number = readDisplayNumber(fds[0], 20.0);
        if (!number.empty()) display_ = ":" + number;
    }
    close(fds[0]);
    if (display_.empty()) error_ = "Xvfb did not start";
}

XvfbServer::~XvfbServer() {
    stop();
}

void XvfbServer::stop() {
    if (pid_ <= 0) return;
    const pid_t pid = pid_;
    // Cleared first so that a second call, such as the destructor's, cannot signal a reaped pid.
    pid_ = -1;
    kill(pid, SIGTERM);
    // Allows about 5 seconds (500 waits of 10 ms) for a normal exit.
    for (int i = 0; i < 500; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        // Waiting for a child to end: the process API offers no bounded wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // SIGKILL cannot be caught, so the blocking wait can follow; it reaps the child.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

}  // namespace orvex::test
