#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "appkit/NSRunningApplication.h"
#include "foundation/NSObject.h"

namespace appkit {

// The shared workspace. The applications the plug-in can meet on Linux are the stand-ins this process
// runs (the scripted music player), so the running list is the set they launched and have not quit.
// Safe from any thread.
class NSWorkspace : public foundation::NSObject {
public:
    NSWorkspace() = default;
    static std::shared_ptr<NSWorkspace> sharedWorkspace();

    // In launch order.
    std::vector<std::shared_ptr<NSRunningApplication>> runningApplications() const;

    // A stand-in application joins the list when it launches and leaves it when it quits.
    void addRunningApplication(std::shared_ptr<NSRunningApplication> application);
    void removeRunningApplication(const std::shared_ptr<NSRunningApplication>& application);

private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<NSRunningApplication>> running_;
};

}  // namespace appkit
