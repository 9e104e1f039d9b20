#include "appkit/ProcessLauncher.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "foundation/NSRunLoop.h"
#include "foundation/SystemLog.h"

extern char** environ;

namespace appkit {

namespace {

constexpr double kReapPollSeconds = 0.25;

int exitStatusOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

void finish(int status, const NSWorkspaceLauncher::Completion& completion) {
    if (completion) completion(exitStatusOf(status));
}

// Without pidfd (older kernels), the child is polled on the run loop until it has ended.
void pollForExit(pid_t pid, NSWorkspaceLauncher::Completion completion) {
    int status = 0;
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) {
        if (done == pid) finish(status, completion);
        return;
    }
    foundation::NSRunLoop::mainRunLoop().schedule(kReapPollSeconds,
                                                  [pid, completion] { pollForExit(pid, completion); });
}

void reapOnMainRunLoop(pid_t pid, NSWorkspaceLauncher::Completion completion) {
    auto& loop = foundation::NSRunLoop::mainRunLoop();
    int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) {
        pollForExit(pid, std::move(completion));
        return;
    }
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    auto token = std::make_shared<foundation::NSRunLoop::Token>(0);
    *token = loop.addSource(fd, [fd, pid, token, completion, &loop] {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == 0 || (done < 0 && errno == EINTR)) return;
        loop.removeSource(*token);
        close(fd);
        if (done == pid) finish(status, completion);
    });
}

}  // namespace

bool ProcessLauncher::launch(const std::vector<std::string>& arguments, Completion completion) {
    if (arguments.empty() || arguments[0].empty()) return false;
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    // The host blocks SIGINT and SIGTERM for its signal descriptor: the tool starts without that.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int signal : {SIGINT, SIGTERM, SIGPIPE, SIGCHLD, SIGHUP}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    pid_t pid = -1;
    int error = posix_spawnp(&pid, argv[0], &files, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    if (error != 0) {
        foundation::NSLog("Could not start %@: %@", {arguments[0], std::strerror(error)});
        return false;
    }
    reapOnMainRunLoop(pid, std::move(completion));
    return true;
}

}  // namespace appkit
