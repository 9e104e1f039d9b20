/*
 * Edits attributes over a range by splitting the text's runs at the range's ends and changing the
 * whole runs between; the attribute methods supply only the change made to one run's dictionary.
 */
#include "appkit/NSMutableAttributedString.h"

namespace appkit {

using foundation::NSRange;
using foundation::Value;

template <class Change>
void NSMutableAttributedString::changeRuns(NSRange range, const char* operation, Change change) {
    if (!rangeIsValid(range, operation) || range.length == 0) return;
    // The start is split first, since a split there would shift an index already taken for the
    // end. With one run of 10 units and a range at 3 of length 4, first is 1 and last is 2.
    const std::size_t first = splitAt(range.location);
    const std::size_t last = splitAt(range.end());
    for (std::size_t i = first; i < last; ++i) change(runs_[i].attributes);
    // The splits and changes can leave neighbouring runs with equal attributes.
    normalize();
}

void NSMutableAttributedString::appendAttributedString(const NSAttributedString& other) {
    append(other);
}

void NSMutableAttributedString::addAttributes(const NSAttributes& attributes, NSRange range) {
    changeRuns(range, "addAttributes", [&](NSAttributes& run) {
        for (const auto& [name, value] : attributes) run[name] = value;
    });
}

void NSMutableAttributedString::addAttribute(const std::string& name, const Value& value, NSRange range) {
    changeRuns(range, "addAttribute", [&](NSAttributes& run) { run[name] = value; });
}

void NSMutableAttributedString::setAttributes(const NSAttributes& attributes, NSRange range) {
    changeRuns(range, "setAttributes", [&](NSAttributes& run) { run = attributes; });
}

void NSMutableAttributedString::removeAttribute(const std::string& name, NSRange range) {
    changeRuns(range, "removeAttribute", [&](NSAttributes& run) { run.erase(name); });
}

}  // namespace appkit
