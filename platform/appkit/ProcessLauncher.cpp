/*
 * Starts a program from an argument vector with its three standard streams on the null device, and
 * passes its exit status on to the main run loop.
 */
#include "appkit/ProcessLauncher.h"

#include <memory>

#include "foundation/NSRunLoop.h"
#include "foundation/NSTask.h"
#include "foundation/SystemLog.h"

namespace appkit {

bool ProcessLauncher::launch(const std::vector<std::string>& arguments, Completion completion) {
    // Also guarantees that begin() + 1 below stays within the vector.
    if (arguments.empty() || arguments[0].empty()) return false;
    auto task = std::make_shared<foundation::NSTask>();
    task->setLaunchPath(arguments[0]);
    task->setArguments({arguments.begin() + 1, arguments.end()});
    auto nullDevice = foundation::NSFileHandle::fileHandleWithNullDevice();
    task->setStandardInput(nullDevice);
    task->setStandardOutput(nullDevice);
    task->setStandardError(nullDevice);
    // Captures the completion but not the task, which would otherwise own itself through its
    // handler.
    task->setTerminationHandler([completion](foundation::NSTask& ended) {
        if (!completion) return;
        const bool signalled =
            ended.terminationReason() == foundation::NSTaskTerminationReason::UncaughtSignal;
        // A tool killed by signal 9 reports 137; one that exits with 3 reports 3.
        const int status = signalled ? 128 + ended.terminationStatus() : ended.terminationStatus();
        foundation::NSRunLoop::mainRunLoop().enqueue([completion, status] { completion(status); });
    });
    if (auto error = task->launch()) {
        foundation::NSLog("Could not start %@: %@", {arguments[0], error->localizedDescription()});
        return false;
    }
    return true;
}

}  // namespace appkit
