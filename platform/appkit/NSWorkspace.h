#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "appkit/NSRunningApplication.h"
#include "appkit/NSWorkspaceLauncher.h"
#include "foundation/NSObject.h"

namespace foundation {
class NSURL;
}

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

    // Reveal and open, through the desktop's own tools started by the launcher (argument vectors,
    // never a shell); the tools are reaped on the main run loop.
    // Shows the files selected in the file manager (org.freedesktop.FileManager1 on the session
    // bus); when none answers, opens the first file's folder with xdg-open.
    void activateFileViewerSelectingURLs(const std::vector<std::shared_ptr<foundation::NSURL>>& fileURLs);
    // Opens the URL with the user's preferred application (xdg-open); false when it cannot start.
    bool openURL(const std::shared_ptr<foundation::NSURL>& url);
    // A ProcessLauncher unless one was set; tests set a recording stand-in, nullptr restores the real one.
    void setLauncher(std::shared_ptr<NSWorkspaceLauncher> launcher);
    std::shared_ptr<NSWorkspaceLauncher> launcher() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<NSRunningApplication>> running_;
    mutable std::shared_ptr<NSWorkspaceLauncher> launcher_;
};

}  // namespace appkit
