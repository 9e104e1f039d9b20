/*
 * Runs an alert as a nested modal loop around a window that holds the accessory view. runModal()
 * hands the alert to the process-wide presenter and spins the main run loop until running_ turns
 * false. Key events and button presses both end in stopModalWithCode(), which stores the response
 * and clears that flag, and runModal() then closes the window and tells the presenter. Outside a
 * run, those entry points do nothing.
 */
#include "appkit/NSAlert.h"

#include <algorithm>
#include <mutex>

#include "appkit/NSAlertPresenter.h"
#include "appkit/NSButton.h"
#include "appkit/NSEvent.h"
#include "appkit/NSView.h"
#include "appkit/NSWindow.h"
#include "foundation/NSRunLoop.h"
#include "foundation/SystemLog.h"

namespace appkit {

namespace {

constexpr const char* kReturnKey = "\r";
constexpr const char* kEscapeKey = "\x1b";
// Room around the accessory view in the alert's window.
constexpr CGFloat kMargin = 20;

struct PresenterSlot {
    std::mutex mutex;
    std::shared_ptr<NSAlertPresenter> presenter;
};

// The slot is allocated once and never freed, so it stays usable while other static objects are
// being destroyed at exit.
PresenterSlot& presenterSlot() {
    static PresenterSlot* slot = new PresenterSlot();
    return *slot;
}

}  // namespace

NSAlert::NSAlert() : window_(std::make_shared<NSWindow>(NSMakeRect(0, 0, 420, 120))) {}

NSAlert::~NSAlert() = default;

std::shared_ptr<NSButton> NSAlert::addButtonWithTitle(const std::string& title) {
    auto button = std::make_shared<NSButton>();
    button->setTitle(title);
    // Position wins over title: a first button titled "Cancel" gets Return, and Escape then has no
    // button unless a later one is also titled "Cancel".
    if (buttons_.empty()) {
        button->setKeyEquivalent(kReturnKey);
    } else if (title == "Cancel") {
        button->setKeyEquivalent(kEscapeKey);
    }
    buttons_.push_back(button);
    return button;
}

void NSAlert::setAccessoryView(std::shared_ptr<NSView> view) {
    if (accessoryView_) accessoryView_->removeFromSuperview();
    accessoryView_ = std::move(view);
    layOut();
}

void NSAlert::layOut() {
    const NSSize accessory = accessoryView_ ? accessoryView_->frame().size : NSSize{};
    // An accessory 500 wide gives a window of 540, while one 300 wide would need 340 and so gets
    // the minimum of 420. Without an accessory the window is 420 by 40.
    const CGFloat width = std::max<CGFloat>(420, accessory.width + 2 * kMargin);
    const CGFloat height = accessory.height + 2 * kMargin;
    window_->setFrame(NSMakeRect(0, 0, width, height), false);
    if (accessoryView_) {
        NSRect frame = accessoryView_->frame();
        frame.origin = NSMakePoint(kMargin, kMargin);
        accessoryView_->setFrame(frame);
        window_->contentView()->addSubview(accessoryView_);
    }
}

NSModalResponse NSAlert::runModal() {
    auto self = std::static_pointer_cast<NSAlert>(shared_from_this());
    if (buttons_.empty()) addButtonWithTitle("OK");
    // This local pointer keeps the presenter alive through the run and makes sure the one that
    // showed the alert is the one told of its end, even if setPresenter() replaces it meanwhile.
    auto shower = presenter();
    if (!shower) {
        foundation::NSLog("NSAlert: no presenter shows \"%@\": it answers NSModalResponseAbort",
                          {messageText_});
        return NSModalResponseAbort;
    }
    // A nested call on a running alert returns here, before it can overwrite the outer run's
    // response.
    if (running_) return NSModalResponseAbort;
    // Set before presentAlert(), because a presenter may press a button inside that call and
    // presses are refused while running_ is false.
    running_ = true;
    response_ = NSModalResponseAbort;
    window_->orderFront();
    shower->presentAlert(self);
    const bool ended = foundation::NSRunLoop::mainRunLoop().runModal([this] { return !running_; });
    running_ = false;
    if (!ended) response_ = NSModalResponseAbort;
    window_->close();
    shower->alertDidEnd(self);
    return response_;
}

bool NSAlert::pressButtonAtIndex(std::size_t index) {
    if (!running_ || index >= buttons_.size() || !buttons_[index]->isEnabled()) return false;
    // Index 2 gives 1002, the third button's response.
    stopModalWithCode(NSAlertFirstButtonReturn + static_cast<NSModalResponse>(index));
    return true;
}

void NSAlert::stopModalWithCode(NSModalResponse response) {
    if (!running_) return;
    response_ = response;
    running_ = false;
}

void NSAlert::handleKeyEvent(const NSEvent& event) {
    if (!running_) return;
    const std::uint16_t code = event.keyCode();
    if (code == kVK_Return || code == kVK_Escape) {
        const std::string key = code == kVK_Return ? kReturnKey : kEscapeKey;
        // The first button with the key equivalent takes the key. If it is disabled the press is
        // refused and the key is dropped, without trying later buttons.
        for (std::size_t i = 0; i < buttons_.size(); ++i) {
            if (buttons_[i]->keyEquivalent() == key) {
                pressButtonAtIndex(i);
                return;
            }
        }
        return;
    }
    if (code == kVK_Tab) {
        if (event.modifierFlags() & NSEventModifierFlagShift) {
            window_->selectPreviousKeyView();
        } else {
            window_->selectNextKeyView();
        }
        return;
    }
    window_->sendEvent(event);
}

void NSAlert::setPresenter(std::shared_ptr<NSAlertPresenter> presenter) {
    auto& slot = presenterSlot();
    std::lock_guard lock(slot.mutex);
    slot.presenter = std::move(presenter);
}

std::shared_ptr<NSAlertPresenter> NSAlert::presenter() {
    auto& slot = presenterSlot();
    std::lock_guard lock(slot.mutex);
    return slot.presenter;
}

std::string NSAlert::description() const {
    return "<NSAlert: \"" + messageText_ + "\">";
}

}  // namespace appkit
