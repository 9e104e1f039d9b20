#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/NSError.h"
#include "foundation/NSFileHandle.h"
#include "foundation/NSObject.h"
#include "foundation/NSPipe.h"

namespace foundation {

inline constexpr const char* NSPOSIXErrorDomain = "NSPOSIXErrorDomain";

enum class NSTaskTerminationReason { Exit = 1, UncaughtSignal = 2 };

// A child process started from an argument vector with posix_spawn: never through a shell unless the
// launch path is one. The child runs in a process group of its own, with the default signal mask and
// dispositions; standard input, output and error are the handles set (a pipe's writing or reading
// end; the parent's copy of that end is closed at launch), or the parent's own. Every child is
// reaped, on the platform's descriptor queue, whether or not anyone waits for it; a running task is
// kept alive until then. Make tasks with std::make_shared.
class NSTask : public NSObject {
public:
    using TerminationHandler = std::function<void(NSTask& task)>;
    // terminate() sends SIGTERM to the group, then SIGKILL this much later.
    static constexpr double kTerminationGraceSeconds = 0.5;

    NSTask();
    ~NSTask() override;

    // The program; a name without "/" is looked up on PATH.
    void setLaunchPath(std::string path) { launchPath_ = std::move(path); }
    const std::string& launchPath() const { return launchPath_; }
    // The arguments after the program's own name.
    void setArguments(std::vector<std::string> arguments) { arguments_ = std::move(arguments); }
    void setStandardInput(std::shared_ptr<NSFileHandle> handle) { input_ = {std::move(handle), false}; }
    void setStandardOutput(std::shared_ptr<NSFileHandle> handle) { output_ = {std::move(handle), false}; }
    void setStandardError(std::shared_ptr<NSFileHandle> handle) { error_ = {std::move(handle), false}; }
    void setStandardInput(const std::shared_ptr<NSPipe>& pipe);
    void setStandardOutput(const std::shared_ptr<NSPipe>& pipe);
    void setStandardError(const std::shared_ptr<NSPipe>& pipe);
    // Runs once, on the descriptor queue, after the child has been reaped; then it is dropped.
    void setTerminationHandler(TerminationHandler handler);

    // launchAndReturnError: the error when the child cannot be started, or when the launch path or an
    // argument holds a NUL character (and then nothing runs).
    std::optional<NSError> launch();
    bool isRunning() const;
    pid_t processIdentifier() const;
    // A descriptor that becomes readable once the child has ended (for poll alongside its pipes);
    // -1 when the kernel offers none or before launch.
    int processDescriptor() const;
    void waitUntilExit();
    // The exit status, or the signal number when reason is UncaughtSignal; 0 before the end.
    int terminationStatus() const;
    NSTaskTerminationReason terminationReason() const;
    // SIGTERM to the child's process group at once, SIGKILL to what is left of it after the grace,
    // then the reaping. Returns at once.
    void terminate();

    // The child's state, shared with the descriptor queue that reaps it.
    struct Child;

private:
    struct Handle {
        std::shared_ptr<NSFileHandle> handle;
        bool closeAfterLaunch = false;
    };
    std::string launchPath_;
    std::vector<std::string> arguments_;
    Handle input_, output_, error_;
    std::shared_ptr<Child> child_;
};

}  // namespace foundation
