/*
 * Ties a view to its cell and routes its events: actions go through the shared application to a
 * weakly held target, and unhandled keys go to the next responder or, without one, to NSView.
 */
#include "appkit/NSControl.h"

#include "appkit/NSApplication.h"
#include "appkit/NSCell.h"
#include "appkit/NSResponder.h"

namespace appkit {

NSControl::NSControl() {
    setCell(std::make_shared<NSCell>());
}

NSControl::NSControl(NSRect frame) : NSView(frame) {
    setCell(std::make_shared<NSCell>());
}

NSControl::~NSControl() {
    // The cell may outlive the control and points back without owning it, so the link is cut here.
    // A cell since given to another control keeps its new link.
    if (cell_ && cell_->control_ == this) cell_->control_ = nullptr;
}

void NSControl::setCell(std::shared_ptr<NSCell> cell) {
    if (cell_ && cell_->control_ == this) cell_->control_ = nullptr;
    cell_ = std::move(cell);
    if (cell_) cell_->control_ = this;
}

void NSControl::sizeToFit() {
    if (!cell_) return;
    NSRect frame = this->frame();
    frame.size = cell_->cellSize();
    setFrame(frame);
}

std::shared_ptr<foundation::NSObject> NSControl::sender() {
    // Locking the weak pointer gives null for an unshared control, where shared_from_this would
    // throw.
    return weak_from_this().lock();
}

bool NSControl::sendAction() {
    if (!enabled_ || action_.empty()) return false;
    return NSApplication::sharedApplication()->sendAction(action_, target(), sender());
}

void NSControl::keyDown(const NSEvent& event) {
    if (auto next = nextResponder()) {
        next->keyDown(event);
        return;
    }
    NSView::keyDown(event);
}

bool NSControl::acceptsFirstResponder() const {
    return enabled_ && !hidden_;
}

bool NSControl::setValue(const foundation::Value&, const std::string&) {
    return false;
}

}  // namespace appkit
