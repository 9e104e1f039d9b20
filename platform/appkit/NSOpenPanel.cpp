/*
 * Runs an open panel from presentation to completion, while the presenter shows it and reports
 * back. Beginning stores the handler and a reference to the panel itself, then passes the panel to
 * the process-wide presenter. The presenter offers paths through chooseFile, which checks each one
 * and adds accepted URLs to the choice. Calling end closes the panel and queues the handler on the
 * main run loop. A stored handler is what marks the panel as presented, so choices and endings
 * outside that span have no effect.
 */
#include "appkit/NSOpenPanel.h"

#include <algorithm>
#include <filesystem>

#include "appkit/NSOpenPanelPresenter.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSString.h"
#include "foundation/NSURL.h"
#include "foundation/SystemLog.h"

namespace appkit {

namespace {

std::shared_ptr<NSOpenPanelPresenter>& presenterSlot() {
    // Allocated once and never deleted, so the slot stays usable while other statics are being
    // destroyed at exit.
    static auto* presenter = new std::shared_ptr<NSOpenPanelPresenter>();
    return *presenter;
}

}  // namespace

std::shared_ptr<NSOpenPanel> NSOpenPanel::openPanel() {
    return std::make_shared<NSOpenPanel>();
}

void NSOpenPanel::setPresenter(std::shared_ptr<NSOpenPanelPresenter> presenter) {
    presenterSlot() = std::move(presenter);
}

std::shared_ptr<NSOpenPanelPresenter> NSOpenPanel::presenter() {
    return presenterSlot();
}

void NSOpenPanel::beginWithCompletionHandler(CompletionHandler handler) {
    if (isPresented()) return;
    urls_.clear();
    // An empty handler becomes one that does nothing, because isPresented() tests handler_ and the
    // panel would otherwise count as not shown.
    handler_ = handler ? std::move(handler) : [](NSModalResponse) {};
    // Set before the presenter is called, so that a presenter may end the panel from within
    // presentOpenPanel.
    presentedSelf_ = std::static_pointer_cast<NSOpenPanel>(shared_from_this());
    if (auto shower = presenter()) {
        shower->presentOpenPanel(presentedSelf_);
        return;
    }
    foundation::NSLog("No open panel can be shown here");
    end(NSModalResponseCancel);
}

bool NSOpenPanel::refuse(const std::string& path, const std::string& reason, std::string* refusal) const {
    foundation::NSLog("Open panel: %@ cannot be chosen: %@", {path, reason});
    if (refusal) *refusal = reason;
    return false;
}

bool NSOpenPanel::hasAllowedType(const std::string& path) const {
    if (allowedFileTypes_.empty()) return true;
    const std::string extension =
        foundation::NSString::lowercaseString(foundation::NSURL::fileURLWithPath(path)->pathExtension());
    return std::any_of(allowedFileTypes_.begin(), allowedFileTypes_.end(), [&](const std::string& type) {
        return foundation::NSString::lowercaseString(type) == extension;
    });
}

bool NSOpenPanel::chooseFile(const std::string& path, std::string* refusal) {
    if (!isPresented()) return refuse(path, "the panel is not shown", refusal);
    if (path.empty()) return refuse(path, "no path was given", refusal);
    auto url = foundation::NSURL::fileURLWithPath(path);
    if (!url) return refuse(path, "it is no file path", refusal);
    std::error_code error;
    // Follows symbolic links, so a link to a folder is judged as a folder.
    auto status = std::filesystem::status(url->path(), error);
    if (error || !std::filesystem::exists(status)) return refuse(path, "there is no such file", refusal);
    const bool isFolder = std::filesystem::is_directory(status);
    if (isFolder && !canChooseDirectories_) return refuse(path, "folders cannot be chosen", refusal);
    if (!isFolder && (!canChooseFiles_ || !std::filesystem::is_regular_file(status))) {
        return refuse(path, "only folders can be chosen", refusal);
    }
    if (!isFolder && !hasAllowedType(url->path())) {
        return refuse(path, "it is not a file of an allowed type", refusal);
    }
    if (!allowsMultipleSelection_ && !urls_.empty()) {
        return refuse(path, "only one file can be chosen", refusal);
    }
    for (const auto& chosen : urls_) {
        if (chosen->path() == url->path()) return refuse(path, "it is chosen already", refusal);
    }
    urls_.push_back(std::move(url));
    return true;
}

void NSOpenPanel::end(NSModalResponse response) {
    if (!isPresented()) return;
    if (response != NSModalResponseOK) urls_.clear();
    auto handler = std::move(handler_);
    // A moved-from std::function has an unspecified state; clearing it makes isPresented() false,
    // so a second end() returns early and the handler can begin the panel again.
    handler_ = nullptr;
    // Breaks the panel's reference to itself, while the queued block keeps it alive until the
    // handler has run.
    auto self = std::move(presentedSelf_);
    foundation::NSRunLoop::mainRunLoop().enqueue([self, handler, response] { handler(response); });
}

}  // namespace appkit
