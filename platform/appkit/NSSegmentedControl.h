#pragma once

#include <string>
#include <vector>

#include "appkit/NSControl.h"

namespace appkit {

enum class NSSegmentSwitchTracking { SelectOne, SelectAny, Momentary };

// A row of segments, each with a label and a selected flag. In the select-one mode (the default)
// selecting a segment deselects the others.
class NSSegmentedControl : public NSControl {
public:
    NSSegmentedControl();
    explicit NSSegmentedControl(NSRect frame);

    long segmentCount() const { return static_cast<long>(segments_.size()); }
    void setSegmentCount(long count);
    NSSegmentSwitchTracking trackingMode() const { return trackingMode_; }
    void setTrackingMode(NSSegmentSwitchTracking mode) { trackingMode_ = mode; }
    std::string labelForSegment(long segment) const;
    void setLabel(const std::string& label, long segment);
    bool isSelectedForSegment(long segment) const;
    // Out-of-range segments are ignored.
    void setSelected(bool selected, long segment);
    long selectedSegment() const;  // the first selected one; -1 when none
    void setSelectedSegment(long segment) { setSelected(true, segment); }

private:
    struct Segment {
        std::string label;
        bool selected = false;
    };
    std::vector<Segment> segments_;
    NSSegmentSwitchTracking trackingMode_ = NSSegmentSwitchTracking::SelectOne;
};

}  // namespace appkit
