/*
 * Runs a child through posix_spawn and exchanges text lines with it over two pipes. The
 * constructor keeps the parent's ends in in_ and out_; writeLine() sends whole lines, and
 * readLine() cuts them from buffered_, which carries bytes past a newline over to the next call.
 * The destructor ends the child before it closes the pipes.
 */
#include "support/PipedProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "support/ChildExit.h"
#include "support/SpawnVectors.h"

namespace orvex::test {

PipedProcess::PipedProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& environment, bool discardErrors) {
    int toChild[2], fromChild[2];
    // Close-on-exec keeps these descriptors out of spawned programs; the copies dup2 makes for the
    // child's standard streams don't inherit the flag.
    if (pipe2(toChild, O_CLOEXEC) != 0) return;
    if (pipe2(fromChild, O_CLOEXEC) != 0) {
        close(toChild[0]);
        close(toChild[1]);
        return;
    }
    SpawnVectors vectors(program, arguments, environment);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    if (discardErrors) posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, vectors.argv(), vectors.envp()) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The child has its own copies by now. With fromChild[1] still open here, read() would never
    // report end of output after the child exits.
    close(toChild[0]);
    close(fromChild[1]);
    in_ = toChild[1];
    out_ = fromChild[0];
}

PipedProcess::~PipedProcess() {
    terminate();
    if (in_ >= 0) close(in_);
    if (out_ >= 0) close(out_);
}

bool PipedProcess::writeLine(const std::string& line) {
    if (in_ < 0 || pid_ <= 0) return false;
    const std::string text = line + "\n";
    std::size_t done = 0;
    // write() may accept only part of a long line, so each round goes on from what was taken.
    while (done < text.size()) {
        ssize_t n = write(in_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<std::string> PipedProcess::readLine(double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        // The buffer comes before the deadline, so a line already received is returned even with
        // zero seconds. A chunk of "ok\nserved\n" gives "ok" now and "served" on the next call.
        if (auto newline = buffered_.find('\n'); newline != std::string::npos) {
            std::string line = buffered_.substr(0, newline);
            buffered_.erase(0, newline + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (out_ < 0 || left.count() <= 0) return std::nullopt;
        pollfd p{out_, POLLIN, 0};
        // A timeout or an interrupted poll goes round again, where the time left is worked out
        // afresh.
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char chunk[4096];
        ssize_t n = read(out_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        buffered_.append(chunk, static_cast<std::size_t>(n));
    }
}

std::optional<int> PipedProcess::wait(double seconds) {
    return waitForChildExit(pid_, seconds);
}

void PipedProcess::terminate(double seconds) {
    // kill() treats 0 and negative numbers as process groups, and -1 as every process it may
    // signal.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    wait(seconds);
}

void PipedProcess::signal(int number) {
    if (pid_ > 0) kill(pid_, number);
}

}  // namespace orvex::test
