// The workspace's revealing and opening: the desktop's file manager and its preferred applications,
// reached through their command-line tools, always as argument vectors.
#include <string>

#include "appkit/NSWorkspace.h"
#include "appkit/ProcessLauncher.h"
#include "foundation/NSURL.h"
#include "foundation/SystemLog.h"

namespace appkit {

namespace {

// dbus-send splits array elements at commas: keep them out of the addresses.
std::string withoutCommas(const std::string& uri) {
    std::string out;
    for (char c : uri) {
        if (c == ',') {
            out += "%2C";
        } else {
            out += c;
        }
    }
    return out;
}

std::string folderAddress(const std::shared_ptr<foundation::NSURL>& file) {
    std::string path = file->path();
    auto slash = path.rfind('/');
    std::string folder = slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
    return foundation::NSURL::fileURLWithPath(folder)->absoluteString();
}

}  // namespace

void NSWorkspace::setLauncher(std::shared_ptr<NSWorkspaceLauncher> launcher) {
    std::lock_guard lock(mutex_);
    launcher_ = std::move(launcher);
}

std::shared_ptr<NSWorkspaceLauncher> NSWorkspace::launcher() const {
    std::lock_guard lock(mutex_);
    if (!launcher_) launcher_ = std::make_shared<ProcessLauncher>();
    return launcher_;
}

void NSWorkspace::activateFileViewerSelectingURLs(
    const std::vector<std::shared_ptr<foundation::NSURL>>& fileURLs) {
    std::string items;
    std::shared_ptr<foundation::NSURL> first;
    for (const auto& url : fileURLs) {
        if (!url || !url->isFileURL()) continue;
        if (!first) first = url;
        if (!items.empty()) items += ',';
        items += withoutCommas(url->absoluteString());
    }
    if (!first) return;

    auto tools = launcher();
    const std::string folder = folderAddress(first);
    // When no file manager answers on the session bus, the folder opens without the selection.
    auto openFolder = [tools, folder] {
        if (!tools->launch({"xdg-open", folder}, nullptr)) {
            foundation::NSLog("Could not show %@ in the file manager", {folder});
        }
    };
    const bool started = tools->launch(
        {"dbus-send", "--session", "--print-reply", "--reply-timeout=5000", "--type=method_call",
         "--dest=org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
         "org.freedesktop.FileManager1.ShowItems", "array:string:" + items, "string:"},
        [openFolder](int status) {
            if (status != 0) openFolder();
        });
    if (!started) openFolder();
}

bool NSWorkspace::openURL(const std::shared_ptr<foundation::NSURL>& url) {
    if (!url) return false;
    return launcher()->launch({"xdg-open", url->absoluteString()}, nullptr);
}

}  // namespace appkit
