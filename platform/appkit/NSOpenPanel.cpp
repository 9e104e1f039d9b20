/*
 * Runs one open panel session: beginWithCompletionHandler empties the choice and hands the panel
 * to the process-wide presenter, which calls chooseFile for each pick and then end. chooseFile
 * follows the path on disk, brings it to a standard form, and tests it against the panel's
 * settings before adding it to urls_. A held handler_ marks the panel as shown, so chooseFile
 * refuses and end does nothing before a begin or after an end. The completion handler is queued on
 * the main run loop, not called from within end.
 */
#include "appkit/NSOpenPanel.h"

#include <algorithm>
#include <filesystem>

#include "appkit/NSOpenPanelPresenter.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSString.h"
#include "foundation/NSStringEncoding.h"
#include "foundation/NSURL.h"
#include "foundation/SystemLog.h"

namespace appkit {

namespace {

namespace fs = std::filesystem;

// Allocated once and not freed, so the slot can still be used while other static objects are
// destroyed at exit. It has no lock.
std::shared_ptr<NSOpenPanelPresenter>& presenterSlot() {
    static auto* presenter = new std::shared_ptr<NSOpenPanelPresenter>();
    return *presenter;
}

// Why a path that stat cannot follow names nothing to choose.
std::string unreachableReason(const std::string& path, const std::error_code& error) {
    if (error == std::errc::too_many_symbolic_link_levels) return "its symbolic links go round in a loop";
    if (error == std::errc::permission_denied) return "it cannot be reached: permission denied";
    if (error == std::errc::filename_too_long) return "its path is too long";
    std::error_code ignored;
    // symlink_status looks at the link itself where status follows it, so a dangling link can be
    // told from a missing name.
    if (fs::is_symlink(fs::symlink_status(path, ignored))) return "it is a symbolic link to nothing";
    return "there is no such file";
}

// Why an item that is there is neither a file nor a folder.
std::string notAFileReason(fs::file_type type) {
    switch (type) {
        case fs::file_type::fifo:
            return "it is a named pipe, not a file";
        case fs::file_type::character:
        case fs::file_type::block:
            return "it is a device, not a file";
        case fs::file_type::socket:
            return "it is a socket, not a file";
        default:
            // chooseFile takes out folders and regular files before asking, so this covers only
            // the remaining kinds.
            return "it is not a regular file";
    }
}

// The path as the platform's panel hands it out: without ".", "..", doubled or trailing slashes. Where
// a ".." follows a symbolic link the text and the file system part ways; the folder's real path then
// says where the file is.
std::string standardizedPath(const std::string& absolute) {
    const fs::path typed(absolute);
    std::string text = typed.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    // Without a ".." the textual clean-up cannot lead to another file, so the disk is not
    // consulted.
    if (std::none_of(typed.begin(), typed.end(), [](const fs::path& part) { return part == ".."; }))
        return text;
    std::error_code error;
    // Example: with /a/link pointing to /x/y, "/a/link/../f" opens /x/f while the text reduces to
    // /a/f. The text is kept only if both name the same file.
    if (fs::equivalent(typed, text, error)) return text;
    const fs::path name = typed.filename();
    const bool namesAFolderStep = name.empty() || name == "." || name == "..";
    // Only the parent is resolved when the last part is a real name, so a file that is itself a
    // link keeps its own name. A path ending in "..", "." or a slash has no such name and is
    // resolved whole.
    const fs::path real =
        namesAFolderStep ? fs::canonical(typed, error) : fs::canonical(typed.parent_path(), error) / name;
    return error ? text : real.string();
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
    // An empty handler becomes one that does nothing, because handler_ also tells whether the
    // panel is shown.
    handler_ = handler ? std::move(handler) : [](NSModalResponse) {};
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
    auto typed = foundation::NSURL::fileURLWithPath(path);
    if (!typed) return refuse(path, "it is no file path", refusal);
    std::error_code error;
    // status follows links, so a link to a folder counts as a folder in the checks below.
    auto status = fs::status(typed->path(), error);
    if (error || !fs::exists(status)) return refuse(path, unreachableReason(typed->path(), error), refusal);
    // Settings keep paths as UTF-8 texts: a name in another encoding could not be stored as it is.
    const std::string standard = standardizedPath(typed->path());
    if (!foundation::isValidUTF8(standard)) return refuse(path, "its name is not valid UTF-8", refusal);
    auto url = foundation::NSURL::fileURLWithPath(standard);
    const bool isFolder = fs::is_directory(status);
    if (isFolder && !canChooseDirectories_) return refuse(path, "folders cannot be chosen", refusal);
    if (!isFolder && !fs::is_regular_file(status))
        return refuse(path, notAFileReason(status.type()), refusal);
    if (!isFolder && !canChooseFiles_) return refuse(path, "only folders can be chosen", refusal);
    if (!isFolder && !hasAllowedType(url->path())) {
        return refuse(path, "it is not a file of an allowed type", refusal);
    }
    // Tested before the duplicate check: in a single-choice panel, picking the same file again
    // gives this reason.
    if (!allowsMultipleSelection_ && !urls_.empty()) {
        return refuse(path, "only one file can be chosen", refusal);
    }
    // Compares standardized paths, so "/a/./b" is refused once "/a/b" is chosen.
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
    // A moved-from std::function has an unspecified state; clearing it makes isPresented false for
    // certain.
    handler_ = nullptr;
    // Moving the self-reference out ends the panel's hold on itself. The queued block carries it
    // on, so the panel lives until the handler has run and can read URLs().
    auto self = std::move(presentedSelf_);
    foundation::NSRunLoop::mainRunLoop().enqueue([self, handler, response] { handler(response); });
}

}  // namespace appkit
