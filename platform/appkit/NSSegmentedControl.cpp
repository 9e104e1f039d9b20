/*
 * Stores a label and a selected flag for each segment and checks every index against the current
 * count. Reading out of range gives an empty label or false, and writing there does nothing.
 */
#include "appkit/NSSegmentedControl.h"

#include <algorithm>

namespace appkit {

NSSegmentedControl::NSSegmentedControl() = default;
NSSegmentedControl::NSSegmentedControl(NSRect frame) : NSControl(frame) {}

void NSSegmentedControl::setSegmentCount(long count) {
    // A negative count becomes 0. Shrinking drops the last segments with their state; growing adds
    // unlabelled, unselected ones.
    segments_.resize(static_cast<std::size_t>(std::max(0L, count)));
}

std::string NSSegmentedControl::labelForSegment(long segment) const {
    if (segment < 0 || segment >= segmentCount()) return "";
    return segments_[static_cast<std::size_t>(segment)].label;
}

void NSSegmentedControl::setLabel(const std::string& label, long segment) {
    if (segment >= 0 && segment < segmentCount()) segments_[static_cast<std::size_t>(segment)].label = label;
}

bool NSSegmentedControl::isSelectedForSegment(long segment) const {
    return segment >= 0 && segment < segmentCount() && segments_[static_cast<std::size_t>(segment)].selected;
}

void NSSegmentedControl::setSelected(bool selected, long segment) {
    if (segment < 0 || segment >= segmentCount()) return;
    // Momentary mode clears the others too. Deselecting touches just the one segment.
    if (selected && trackingMode_ != NSSegmentSwitchTracking::SelectAny) {
        for (auto& s : segments_) s.selected = false;
    }
    segments_[static_cast<std::size_t>(segment)].selected = selected;
}

long NSSegmentedControl::selectedSegment() const {
    // In select-any mode with segments 1 and 3 selected, this gives 1.
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        if (segments_[i].selected) return static_cast<long>(i);
    }
    return -1;
}

}  // namespace appkit
