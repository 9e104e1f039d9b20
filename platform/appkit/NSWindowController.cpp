/*
 * Loads a window from its nib the first time it is asked for and hands out that same window
 * afterwards. window() drives the sequence: windowWillLoad, loadWindow, the responder wiring, then
 * windowDidLoad. loadWindow returns nothing; its result is whatever window_ holds afterwards,
 * which setValue fills when it is given the key "window".
 */
#include "appkit/NSWindowController.h"

#include <functional>

#include "appkit/NSControl.h"
#include "appkit/NSNib.h"
#include "appkit/NSWindow.h"
#include "foundation/NSBundle.h"
#include "foundation/SystemLog.h"

namespace appkit {

NSWindowController::NSWindowController() = default;
NSWindowController::~NSWindowController() = default;

std::shared_ptr<NSWindowController> NSWindowController::initWithWindowNibName(
    const std::string& windowNibName) {
    auto controller = std::make_shared<NSWindowController>();
    controller->setWindowNibName(windowNibName);
    return controller;
}

std::shared_ptr<NSWindow> NSWindowController::window() {
    if (!window_ && !triedLoading_ && !windowNibName_.empty()) {
        // Set before the hooks run, so a hook that calls window() gets the current window_ instead
        // of starting a second load. It is not cleared here, so a failed load is not repeated on
        // later calls.
        triedLoading_ = true;
        windowWillLoad();
        loadWindow();
        if (window_) {
            becomeLastResponderOfControls();
            windowDidLoad();
        }
    }
    return window_;
}

void NSWindowController::setWindow(std::shared_ptr<NSWindow> window) {
    window_ = std::move(window);
}

std::shared_ptr<foundation::NSBundle> NSWindowController::nibBundle() const {
    auto own = foundation::NSBundle::bundleForClass(className());
    if (own && own->pathForResource(windowNibName_, "nib")) return own;
    return foundation::NSBundle::mainBundle();
}

void NSWindowController::loadWindow() {
    auto nib = NSNib::nibWithNibNamed(windowNibName_, nibBundle());
    // shared_from_this() needs a controller already owned by a shared_ptr, as
    // initWithWindowNibName creates it. The reset drops a window that was connected before
    // instantiation failed.
    if (!nib || !nib->instantiateWithOwner(shared_from_this(), nullptr)) {
        window_.reset();
        return;
    }
    if (!window_) foundation::NSLog("The nib %@ connects no window to its owner", {windowNibName_});
}

bool NSWindowController::setValue(const foundation::Value& value, const std::string& key) {
    if (key != "window") return NSResponder::setValue(value, key);
    auto window = value.objectAs<NSWindow>();
    // A value that holds no NSWindow is refused and leaves the current window in place.
    if (!window) return false;
    window_ = std::move(window);
    return true;
}

void NSWindowController::becomeLastResponderOfControls() {
    auto self = std::static_pointer_cast<NSResponder>(shared_from_this());
    std::function<void(const std::shared_ptr<NSView>&)> visit = [&](const std::shared_ptr<NSView>& view) {
        if (auto control = std::dynamic_pointer_cast<NSControl>(view)) {
            // A control that already has a next responder keeps it.
            if (!control->nextResponder()) control->setNextResponder(self);
        }
        for (const auto& subview : view->subviews()) visit(subview);
    };
    if (auto content = window_->contentView()) visit(content);
}

}  // namespace appkit
