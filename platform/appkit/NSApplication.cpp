/*
 * Tracks shown sheets in a list keyed by window and passes actions to their targets. beginSheet()
 * records a sheet with its end handler, and endSheet() removes the record before calling that
 * handler, so ending the same sheet again finds nothing and runs nothing.
 */
#include "appkit/NSApplication.h"

#include <algorithm>

#include "appkit/NSResponder.h"
#include "appkit/NSWindow.h"
#include "foundation/SystemLog.h"

namespace appkit {

std::shared_ptr<NSApplication> NSApplication::sharedApplication() {
    static auto* application = new std::shared_ptr<NSApplication>(std::make_shared<NSApplication>());
    return *application;
}

void NSApplication::beginSheet(std::shared_ptr<NSWindow> sheet, std::shared_ptr<NSWindow> docWindow,
                               SheetDidEnd didEnd) {
    if (!sheet) return;
    // A window has at most one entry, which lets endSheet() stop at the first match. Beginning it
    // again swaps the parent window and handler in place, and the old handler is dropped without
    // being called.
    for (auto& shown : sheets_) {
        if (shown.window == sheet) {
            shown.docWindow = std::move(docWindow);
            shown.didEnd = std::move(didEnd);
            return;
        }
    }
    sheets_.push_back(Sheet{std::move(sheet), std::move(docWindow), std::move(didEnd)});
}

void NSApplication::endSheet(const std::shared_ptr<NSWindow>& sheet) {
    endSheet(sheet, NSModalResponseStop);
}

void NSApplication::endSheet(const std::shared_ptr<NSWindow>& sheet, NSModalResponse returnCode) {
    auto shown =
        std::find_if(sheets_.begin(), sheets_.end(), [&](const Sheet& s) { return s.window == sheet; });
    if (shown == sheets_.end()) return;
    // Taken out first: the handler usually closes the window, and may begin another sheet.
    Sheet ended = std::move(*shown);
    sheets_.erase(shown);
    if (ended.didEnd) ended.didEnd(returnCode);
}

bool NSApplication::isSheet(const std::shared_ptr<NSWindow>& window) const {
    return std::any_of(sheets_.begin(), sheets_.end(), [&](const Sheet& s) { return s.window == window; });
}

bool NSApplication::sendAction(const std::string& action, const std::shared_ptr<NSResponder>& target,
                               const std::shared_ptr<foundation::NSObject>& sender) {
    // A missing target and a target that declines the action take the same path: logged, then
    // false.
    if (target && target->tryToPerform(action, sender)) return true;
    foundation::NSLog("No target handles the action %@", {action});
    return false;
}

}  // namespace appkit
