/*
 * Runs a child process in a process group of its own and reports its end. launch spawns it and
 * registers a watch with DescriptorMonitor; reapIfEnded later collects the exit status, wakes the
 * threads in waitUntilExit and then calls the termination handler. terminate sends SIGTERM to the
 * group and, after a grace period, SIGKILL. The state lives in a Child guarded by its mutex, and
 * the pending callbacks hold shared pointers to both task and Child. launch and terminate need the
 * task to be owned by a shared_ptr.
 */
#include "foundation/NSTask.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "foundation/DescriptorMonitor.h"

extern char** environ;

namespace foundation {

namespace {
constexpr double kExitPollSeconds = 0.05;  // without a process descriptor
}  // namespace

// Shared by the task and its callbacks. `reaped` is the final state: the pid may belong to another
// process from then on, so nothing is signalled once it is set.
struct NSTask::Child {
    pid_t pid = -1;
    int pidfd = -1;
    mutable std::mutex mutex;
    std::condition_variable ended;
    bool reaped = false;
    int status = 0;
    NSTaskTerminationReason reason = NSTaskTerminationReason::Exit;
    bool terminating = false;  // SIGTERM sent, the grace not yet over: the zombie keeps its group
    bool graceOver = false;
    // Zero means that no descriptor watch is set, which reapIfEnded takes as the sign to poll.
    DescriptorMonitor::Token watch = 0;
    TerminationHandler handler;

    ~Child() {
        if (pidfd >= 0) ::close(pidfd);
    }
};

namespace {

// Called on the descriptor queue when the child may have ended. The child is left a zombie through
// the grace after a terminate, so its process group cannot be reused before the SIGKILL reaches it.
void reapIfEnded(const std::shared_ptr<NSTask>& task, const std::shared_ptr<NSTask::Child>& child);

// Callers hold the child's mutex, so a callback on another thread cannot look at `watch` before it
// is stored. Without a process descriptor, or when the watch is refused, a timer is used instead.
void watchForExit(const std::shared_ptr<NSTask>& task, const std::shared_ptr<NSTask::Child>& child) {
    if (child->pidfd >= 0) {
        child->watch = DescriptorMonitor::shared().watch(child->pidfd,
                                                         [task, child](bool) { reapIfEnded(task, child); });
        if (child->watch) return;
    }
    DescriptorMonitor::shared().after(kExitPollSeconds, [task, child] { reapIfEnded(task, child); });
}

void reapIfEnded(const std::shared_ptr<NSTask>& task, const std::shared_ptr<NSTask::Child>& child) {
    NSTask::TerminationHandler handler;
    {
        std::lock_guard lock(child->mutex);
        // Several callbacks may be pending for one child; those that come after the reaping stop
        // here, so the handler runs at most once.
        if (child->reaped) return;
        // Must start zeroed: with WNOHANG, waitid also returns 0 when the child is still running,
        // and only `si_pid` tells the two cases apart.
        siginfo_t info{};
        const int options = WEXITED | WNOHANG | (child->terminating && !child->graceOver ? WNOWAIT : 0);
        int result = waitid(P_PID, static_cast<id_t>(child->pid), &info, options);
        const bool ended = result == 0 && info.si_pid == child->pid;
        const bool lost = result != 0 && errno == ECHILD;  // someone reaped it already
        if (!ended && !lost) {
            // A descriptor watch will call again by itself; a timer fires once and has to be set
            // anew.
            if (child->watch == 0)
                DescriptorMonitor::shared().after(kExitPollSeconds,
                                                  [task, child] { reapIfEnded(task, child); });
            return;
        }
        if (child->watch) DescriptorMonitor::shared().unwatch(child->watch);
        child->watch = 0;
        // With WNOWAIT the child was only looked at. `reaped` stays false, so isRunning still
        // gives true and waitUntilExit keeps blocking until the grace ends.
        if (options & WNOWAIT) return;  // ended within the grace: the grace's end reaps it
        if (ended && info.si_code == CLD_EXITED) {
            child->status = info.si_status;
        } else if (ended) {
            child->status = info.si_status;
            child->reason = NSTaskTerminationReason::UncaughtSignal;
        } else {
            // The real status went to whoever collected it, so -1 stands in and the reason stays
            // Exit.
            child->status = -1;
        }
        child->reaped = true;
        // Moved out to be called after the lock is released: a handler that asks for
        // terminationStatus takes the same mutex, which is not recursive. Waiters are woken first,
        // so waitUntilExit may return before the handler has finished.
        handler = std::move(child->handler);
        child->handler = nullptr;
    }
    child->ended.notify_all();
    if (handler) handler(*task);
}

}  // namespace

NSTask::NSTask() = default;
NSTask::~NSTask() = default;

// The child gets the reading end here, and the writing end for output and error. A null pipe
// leaves no handle, and launch then lets the child inherit the host's stream.
void NSTask::setStandardInput(const std::shared_ptr<NSPipe>& pipe) {
    input_ = {pipe ? pipe->fileHandleForReading() : nullptr, true};
}
void NSTask::setStandardOutput(const std::shared_ptr<NSPipe>& pipe) {
    output_ = {pipe ? pipe->fileHandleForWriting() : nullptr, true};
}
void NSTask::setStandardError(const std::shared_ptr<NSPipe>& pipe) {
    error_ = {pipe ? pipe->fileHandleForWriting() : nullptr, true};
}

void NSTask::setTerminationHandler(TerminationHandler handler) {
    // The handler may be set before launch, so the Child is created here if needed. A handler set
    // after the child has been reaped is not called.
    if (!child_) {
        child_ = std::make_shared<Child>();
    }
    std::lock_guard lock(child_->mutex);
    child_->handler = std::move(handler);
}

std::optional<NSError> NSTask::launch() {
    auto failure = [](int code) { return NSError(NSPOSIXErrorDomain, code, std::strerror(code)); };
    if (!child_) child_ = std::make_shared<Child>();
    // A task runs one process at most. The pid is stored only after a successful spawn, so a
    // failed launch can be tried again.
    if (child_->pid > 0) return failure(EALREADY);
    if (launchPath_.empty()) return failure(ENOENT);
    // A C string ends at its first NUL: the program would run with the rest of that argument cut off.
    const auto holdsNul = [](const std::string& text) { return text.find('\0') != std::string::npos; };
    if (holdsNul(launchPath_) || std::any_of(arguments_.begin(), arguments_.end(), holdsNul))
        return NSError(NSPOSIXErrorDomain, EINVAL,
                       "An argument holds a NUL character, which no argument can carry");

    // The launch path serves as argv[0]. `argv` points into these strings, so the vector must not
    // change until the spawn is done.
    std::vector<std::string> argumentTexts{launchPath_};
    argumentTexts.insert(argumentTexts.end(), arguments_.begin(), arguments_.end());
    std::vector<char*> argv;
    for (auto& argument : argumentTexts) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    const std::pair<const Handle*, int> standard[] = {
        {&input_, STDIN_FILENO}, {&output_, STDOUT_FILENO}, {&error_, STDERR_FILENO}};
    for (const auto& [handle, target] : standard) {
        if (handle->handle && handle->handle->fileDescriptor() >= 0)
            posix_spawn_file_actions_adddup2(&files, handle->handle->fileDescriptor(), target);
    }

    // A host may block SIGINT and SIGTERM for its own signal descriptor: the child starts without that.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // Ignored signals stay ignored across an exec, so a host that ignores SIGPIPE would pass that
    // on without this reset.
    for (int signal : {SIGINT, SIGTERM, SIGPIPE, SIGCHLD, SIGHUP, SIGQUIT}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Zero makes the child the leader of a new group whose id is its pid. terminate relies on it:
    // a negative pid reaches the child's own children in that group, and not the host.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    pid_t pid = -1;
    // The error code is the return value, not errno. A launch path without a slash is looked up in
    // PATH.
    int error = posix_spawnp(&pid, argv[0], &files, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    if (error != 0) return failure(error);

    // The child has its copies; ours of a pipe's far end would keep the reader from ever seeing the end.
    for (const auto& [handle, target] : standard) {
        if (handle->closeAfterLaunch && handle->handle) handle->handle->closeFile();
    }
    {
        std::lock_guard lock(child_->mutex);
        child_->pid = pid;
        // Gives -1 where the kernel does not offer the call, and watchForExit then polls.
        child_->pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        if (child_->pidfd >= 0) fcntl(child_->pidfd, F_SETFD, FD_CLOEXEC);
        watchForExit(std::static_pointer_cast<NSTask>(NSObject::shared_from_this()), child_);
    }
    return std::nullopt;
}

bool NSTask::isRunning() const {
    if (!child_) return false;
    std::lock_guard lock(child_->mutex);
    return child_->pid > 0 && !child_->reaped;
}

pid_t NSTask::processIdentifier() const {
    if (!child_) return 0;
    std::lock_guard lock(child_->mutex);
    return child_->pid > 0 ? child_->pid : 0;
}

int NSTask::processDescriptor() const {
    if (!child_) return -1;
    std::lock_guard lock(child_->mutex);
    // The descriptor still belongs to the Child, which closes it on destruction, so callers must
    // not close it.
    return child_->pidfd;
}

void NSTask::waitUntilExit() {
    if (!child_) return;
    std::unique_lock lock(child_->mutex);
    if (child_->pid <= 0) return;
    // Relies on reapIfEnded running elsewhere: blocking the descriptor queue here before the child
    // is reaped would hold up the very callback being waited for.
    child_->ended.wait(lock, [&] { return child_->reaped; });
}

int NSTask::terminationStatus() const {
    if (!child_) return 0;
    std::lock_guard lock(child_->mutex);
    // Zero also means "not reaped yet", so check isRunning first. After an uncaught signal this is
    // the signal's number.
    return child_->reaped ? child_->status : 0;
}

NSTaskTerminationReason NSTask::terminationReason() const {
    if (!child_) return NSTaskTerminationReason::Exit;
    std::lock_guard lock(child_->mutex);
    return child_->reason;
}

void NSTask::terminate() {
    if (!child_) return;
    std::lock_guard lock(child_->mutex);
    // A second call during the grace changes nothing, so the SIGKILL is neither postponed nor
    // scheduled twice.
    if (child_->pid <= 0 || child_->reaped || child_->terminating) return;
    child_->terminating = true;
    ::kill(-child_->pid, SIGTERM);
    auto task = std::static_pointer_cast<NSTask>(NSObject::shared_from_this());
    auto child = child_;
    DescriptorMonitor::shared().after(kTerminationGraceSeconds, [task, child] {
        {
            std::lock_guard lock(child->mutex);
            // Set before reapIfEnded is called, which then drops WNOWAIT and really collects the
            // child.
            child->graceOver = true;
            if (child->reaped) return;
            // The leader is running or an unreaped zombie: the group is still ours to kill.
            ::kill(-child->pid, SIGKILL);
        }
        // Called with the lock released, since it takes the same mutex.
        reapIfEnded(task, child);
        std::lock_guard lock(child->mutex);
        // The exit may not show right after the SIGKILL. If no watch is set, one is started so
        // that the end is still collected.
        if (!child->reaped && child->watch == 0) watchForExit(task, child);
    });
}

}  // namespace foundation
