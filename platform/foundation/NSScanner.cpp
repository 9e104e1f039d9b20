/*
 * Scans a text by moving a position over a UTF-16 copy made at construction. Both scan methods
 * first step over the characters to be skipped, then compare at that point, and move the stored
 * position only on success, so a failed scan leaves even the skipped characters unread. For "  ab:
 * c", scanning up to ":" reads "ab" and stops at 4, on the colon; scanning ":" then moves to 5.
 */
#include "foundation/NSScanner.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

namespace foundation {

namespace {

std::u16string utf16(const std::string& text) {
    const icu::UnicodeString units = icu::UnicodeString::fromUTF8(text);
    return std::u16string(units.getBuffer(), static_cast<std::size_t>(units.length()));
}

std::string utf8(const std::u16string& units, std::size_t from, std::size_t to) {
    std::string out;
    icu::UnicodeString(units.data() + from, static_cast<std::int32_t>(to - from)).toUTF8String(out);
    return out;
}

}  // namespace

NSScanner::NSScanner(const std::string& string) : string_(string), units_(utf16(string)) {}

std::shared_ptr<NSScanner> NSScanner::scannerWithString(const std::string& string) {
    return std::make_shared<NSScanner>(string);
}

void NSScanner::setScanLocation(std::size_t location) {
    location_ = std::min(location, units_.size());
}

std::size_t NSScanner::skippedFrom(std::size_t location) const {
    if (!skipped_) return location;
    while (location < units_.size()) {
        char32_t c = units_[location];
        std::size_t width = 1;
        // Joins a surrogate pair into one code point before asking the set, and steps over both
        // units; an unpaired surrogate is tested by itself.
        if (U16_IS_LEAD(c) && location + 1 < units_.size() && U16_IS_TRAIL(units_[location + 1])) {
            c = U16_GET_SUPPLEMENTARY(c, units_[location + 1]);
            width = 2;
        }
        if (!skipped_->characterIsMember(c)) break;
        location += width;
    }
    return location;
}

bool NSScanner::matchesAt(std::size_t location, const std::u16string& text) const {
    // An empty text matches nowhere, so scanUpToString with an empty stop reads to the end and
    // scanString fails.
    if (text.empty() || location + text.size() > units_.size()) return false;
    if (caseSensitive_) return units_.compare(location, text.size(), text) == 0;
    UErrorCode status = U_ZERO_ERROR;
    const int order =
        u_strCaseCompare(units_.data() + location, static_cast<std::int32_t>(text.size()), text.data(),
                         static_cast<std::int32_t>(text.size()), U_FOLD_CASE_DEFAULT, &status);
    return U_SUCCESS(status) && order == 0;
}

bool NSScanner::isAtEnd() const {
    return skippedFrom(location_) >= units_.size();
}

bool NSScanner::scanUpToString(const std::string& stop, std::string* into) {
    const std::size_t start = skippedFrom(location_);
    const std::u16string wanted = utf16(stop);
    std::size_t end = start;
    while (end < units_.size() && !matchesAt(end, wanted)) ++end;
    if (end == start) return false;
    location_ = end;
    if (into) *into = utf8(units_, start, end);
    return true;
}

bool NSScanner::scanString(const std::string& text, std::string* into) {
    const std::size_t start = skippedFrom(location_);
    const std::u16string wanted = utf16(text);
    if (!matchesAt(start, wanted)) return false;
    location_ = start + wanted.size();
    // Hands back the scanned text's own spelling, which may differ in case from the argument.
    if (into) *into = utf8(units_, start, location_);
    return true;
}

}  // namespace foundation
