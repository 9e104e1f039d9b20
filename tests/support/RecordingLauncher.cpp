/*
 * Replaces the shared workspace's launcher with one that writes down argument vectors and reports
 * chosen exit statuses. The recorder is shared between this object and the workspace, so settings
 * made here apply to the next launch.
 */
#include "support/RecordingLauncher.h"

#include <set>

#include "appkit/NSWorkspace.h"
#include "appkit/NSWorkspaceLauncher.h"
#include "foundation/NSRunLoop.h"

namespace orvex::test {

struct RecordingLauncher::Recorder : appkit::NSWorkspaceLauncher {
    bool launch(const std::vector<std::string>& arguments, Completion completion) override {
        launches.push_back(arguments);
        const std::string program = arguments.empty() ? "" : arguments[0];
        // The launch is already recorded at this point; a refused one returns false and its
        // completion is never called.
        if (missing.count(program)) return false;
        auto status = exitStatus.count(program) ? exitStatus[program] : 0;
        if (completion) {
            // Queued, so the completion does not run inside launch(). The status is copied now,
            // and a later setExitStatus() does not change it.
            foundation::NSRunLoop::mainRunLoop().enqueue([completion, status] { completion(status); });
        }
        return true;
    }
    std::vector<std::vector<std::string>> launches;
    std::map<std::string, int> exitStatus;
    std::set<std::string> missing;
};

RecordingLauncher::RecordingLauncher() : recorder_(std::make_shared<Recorder>()) {
    appkit::NSWorkspace::sharedWorkspace()->setLauncher(recorder_);
}

RecordingLauncher::~RecordingLauncher() {
    appkit::NSWorkspace::sharedWorkspace()->setLauncher(nullptr);
}

std::vector<std::vector<std::string>> RecordingLauncher::launches() const {
    return recorder_->launches;
}

void RecordingLauncher::setExitStatus(const std::string& program, int status) {
    recorder_->exitStatus[program] = status;
}

void RecordingLauncher::setMissing(const std::string& program) {
    recorder_->missing.insert(program);
}

}  // namespace orvex::test
