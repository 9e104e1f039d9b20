/*
 * Stores text as UTF-16 units beside a list of attribute runs whose lengths add up to the number
 * of units. A run holds no position, so lookups, enumeration and splitting walk from the front,
 * adding lengths to find where each run starts. Equality compares runs pairwise and therefore
 * relies on neighbours being merged, which normalize() restores after an edit. UTF-8 appears only
 * at the edges, on construction and when text is read out.
 */
#include "appkit/NSAttributedString.h"

#include <unicode/unistr.h>

#include "appkit/NSColor.h"
#include "appkit/NSFont.h"
#include "appkit/NSParagraphStyle.h"
#include "foundation/SystemLog.h"

namespace appkit {

using foundation::NSRange;
using foundation::Value;

namespace {

// Three answers: nullopt when neither value holds a T, so the caller can try the next type; false
// when only one does; otherwise the objects' own equality.
template <class T>
std::optional<bool> sameObjects(const Value& a, const Value& b) {
    auto left = a.objectAs<T>();
    auto right = b.objectAs<T>();
    if (!left && !right) return std::nullopt;
    return left && right && left->isEqual(*right);
}

bool sameValues(const Value& a, const Value& b) {
    if (a.kind() == Value::Kind::Object && b.kind() == Value::Kind::Object) {
        if (a.object() == b.object()) return true;
        if (auto same = sameObjects<NSColor>(a, b)) return *same;
        if (auto same = sameObjects<NSFont>(a, b)) return *same;
        if (auto same = sameObjects<NSParagraphStyle>(a, b)) return *same;
    }
    // Reached for plain values and for objects of other types, which fall back to Value's own
    // comparison.
    return a == b;
}

std::string utf8(const std::u16string& units, std::size_t from, std::size_t length) {
    std::string out;
    icu::UnicodeString(units.data() + from, static_cast<std::int32_t>(length)).toUTF8String(out);
    return out;
}

}  // namespace

bool NSAttributedString::sameAttributes(const NSAttributes& a, const NSAttributes& b) {
    if (a.size() != b.size()) return false;
    // Walks both dictionaries in step, so it depends on equal keys coming up in the same order in
    // each.
    for (auto left = a.begin(), right = b.begin(); left != a.end(); ++left, ++right) {
        if (left->first != right->first || !sameValues(left->second, right->second)) return false;
    }
    return true;
}

NSAttributedString::NSAttributedString(const std::string& string, const NSAttributes& attributes) {
    const icu::UnicodeString units = icu::UnicodeString::fromUTF8(string);
    units_.assign(units.getBuffer(), static_cast<std::size_t>(units.length()));
    // Empty text gets no run, even when attributes are given, because a zero-length run would
    // break the comparison of runs.
    if (!units_.empty()) runs_.push_back(Run{units_.size(), attributes});
}

std::string NSAttributedString::string() const {
    return utf8(units_, 0, units_.size());
}

// With runs of 3 and 2 units, index 4 fails 4 < 3, then passes 4 < 5 and reports the range {3, 2}.
NSAttributes NSAttributedString::attributesAtIndex(std::size_t index, NSRange* effectiveRange) const {
    std::size_t start = 0;
    for (const Run& run : runs_) {
        if (index < start + run.length) {
            if (effectiveRange) *effectiveRange = NSRange{start, run.length};
            return run.attributes;
        }
        start += run.length;
    }
    if (effectiveRange) *effectiveRange = NSRange{index, 0};
    return {};
}

Value NSAttributedString::attribute(const std::string& name, std::size_t index,
                                    NSRange* effectiveRange) const {
    const NSAttributes attributes = attributesAtIndex(index, effectiveRange);
    auto it = attributes.find(name);
    return it == attributes.end() ? Value() : it->second;
}

bool NSAttributedString::rangeIsValid(NSRange range, const char* operation) const {
    // Subtracting instead of adding location and length keeps a huge length from wrapping round
    // and passing. The first test must come first, or the subtraction itself could wrap. An empty
    // range at the very end is valid.
    if (range.location <= units_.size() && range.length <= units_.size() - range.location) return true;
    foundation::NSLog("%@: range {%@, %@} out of bounds; string length %@",
                      {operation, std::to_string(range.location), std::to_string(range.length),
                       std::to_string(units_.size())});
    return false;
}

void NSAttributedString::enumerateAttributesInRange(NSRange range, unsigned long options,
                                                    const AttributesBlock& block) const {
    if (!rangeIsValid(range, "enumerateAttributesInRange") || range.length == 0) return;
    // The pieces point at attributes inside runs_, so the block must not change this text's runs
    // while it is being enumerated.
    std::vector<std::pair<NSRange, const NSAttributes*>> pieces;
    std::size_t start = 0;
    for (const Run& run : runs_) {
        // Clips each run to the range: runs of 3 and 4 units with range {2, 3} give the pieces {2,
        // 1} and {3, 2}. Runs outside it end up with from >= to and are skipped.
        const std::size_t from = std::max(start, range.location),
                          to = std::min(start + run.length, range.end());
        if (from < to) pieces.push_back({NSRange{from, to - from}, &run.attributes});
        start += run.length;
    }
    if (options & NSAttributedStringEnumerationReverse) std::reverse(pieces.begin(), pieces.end());
    bool stop = false;
    for (const auto& [pieceRange, attributes] : pieces) {
        block(*attributes, pieceRange, &stop);
        if (stop) break;
    }
}

std::shared_ptr<NSAttributedString> NSAttributedString::attributedSubstringFromRange(NSRange range) const {
    if (!rangeIsValid(range, "attributedSubstringFromRange")) return nullptr;
    auto part = std::make_shared<NSAttributedString>();
    part->units_ = units_.substr(range.location, range.length);
    // Clipping leaves neighbouring runs different, so the part needs no normalize(). An empty
    // range gives an empty text rather than nullptr.
    enumerateAttributesInRange(range, 0, [&](const NSAttributes& attributes, NSRange piece, bool*) {
        part->runs_.push_back(Run{piece.length, attributes});
    });
    return part;
}

bool NSAttributedString::isEqualToAttributedString(const NSAttributedString& other) const {
    if (units_ != other.units_ || runs_.size() != other.runs_.size()) return false;
    for (std::size_t i = 0; i < runs_.size(); ++i) {
        if (runs_[i].length != other.runs_[i].length ||
            !sameAttributes(runs_[i].attributes, other.runs_[i].attributes))
            return false;
    }
    return true;
}

std::string NSAttributedString::description() const {
    std::string out;
    std::size_t start = 0;
    for (const Run& run : runs_) {
        out += utf8(units_, start, run.length) + "{\n";
        for (const auto& [name, value] : run.attributes)
            out += "    " + name + " = " + value.description() + ";\n";
        out += "}";
        start += run.length;
    }
    return out;
}

// With runs of 5 and 3 units, index 2 gives runs of 2, 3 and 3 and returns 1, while index 5
// already starts a run and returns 1 without splitting. A split leaves two neighbours with equal
// attributes, so normalize() has to follow once the edit is done.
std::size_t NSAttributedString::splitAt(std::size_t index) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < runs_.size(); ++i) {
        if (index == start) return i;
        if (index < start + runs_[i].length) {
            // The tail is measured before the next line shortens the run it is computed from.
            Run tail{start + runs_[i].length - index, runs_[i].attributes};
            runs_[i].length = index - start;
            runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(tail));
            return i + 1;
        }
        start += runs_[i].length;
    }
    return runs_.size();
}

void NSAttributedString::append(const NSAttributedString& other) {
    // Copied first: the other text may be this one.
    const std::u16string units = other.units_;
    const std::vector<Run> runs = other.runs_;
    units_ += units;
    runs_.insert(runs_.end(), runs.begin(), runs.end());
    // The last old run and the first added one may have equal attributes and must then become one.
    normalize();
}

void NSAttributedString::normalize() {
    std::vector<Run> merged;
    merged.reserve(runs_.size());
    for (Run& run : runs_) {
        // Dropping empty runs before comparing lets equal runs on either side of one merge:
        // lengths 2, 0 and 3, with the outer two equal, become a single run of 5.
        if (run.length == 0) continue;
        if (!merged.empty() && sameAttributes(merged.back().attributes, run.attributes)) {
            merged.back().length += run.length;
        } else {
            merged.push_back(std::move(run));
        }
    }
    runs_ = std::move(merged);
}

}  // namespace appkit
