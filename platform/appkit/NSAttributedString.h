#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/NSObject.h"
#include "foundation/NSRange.h"
#include "foundation/Value.h"

namespace appkit {

// Attribute names, with the platform's values.
inline constexpr const char* NSFontAttributeName = "NSFont";
inline constexpr const char* NSForegroundColorAttributeName = "NSColor";
inline constexpr const char* NSParagraphStyleAttributeName = "NSParagraphStyle";

// Attribute name to value; colours, fonts and paragraph styles are objects in the values.
using NSAttributes = foundation::Value::Dictionary;

// Enumeration options, with the platform's values.
enum NSAttributedStringEnumerationOptions : unsigned long {
    NSAttributedStringEnumerationReverse = 1UL << 1,
    NSAttributedStringEnumerationLongestEffectiveRangeNotRequired = 1UL << 20,
};

// A text with attributes over its UTF-16 units, kept as runs: neighbouring runs always differ, so two
// attributed texts are equal exactly when their texts and their attributes at every position are.
// Attribute values compare by value: colours, fonts and paragraph styles by their own equality.
// Ranges past the end are refused (a logged line) rather than raised.
class NSAttributedString : public foundation::NSObject {
public:
    NSAttributedString() = default;
    explicit NSAttributedString(const std::string& string, const NSAttributes& attributes = {});

    std::string string() const;
    std::size_t length() const { return units_.size(); }

    // The attributes at a UTF-16 index and, when asked, the whole run they hold over. Empty (and the
    // range {index, 0}) for an index at or past the end.
    NSAttributes attributesAtIndex(std::size_t index, foundation::NSRange* effectiveRange = nullptr) const;
    foundation::Value attribute(const std::string& name, std::size_t index,
                                foundation::NSRange* effectiveRange = nullptr) const;
    // Calls the block with each run's attributes and range within `range`, from the start (or the end,
    // with the reverse option), until it sets its stop flag.
    using AttributesBlock = std::function<void(const NSAttributes&, foundation::NSRange, bool* stop)>;
    void enumerateAttributesInRange(foundation::NSRange range, unsigned long options,
                                    const AttributesBlock& block) const;
    // None for a range past the end.
    std::shared_ptr<NSAttributedString> attributedSubstringFromRange(foundation::NSRange range) const;

    bool isEqualToAttributedString(const NSAttributedString& other) const;
    friend bool operator==(const NSAttributedString& a, const NSAttributedString& b) {
        return a.isEqualToAttributedString(b);
    }
    // The platform's form: each run's text followed by its attributes in braces.
    std::string description() const override;

    // Compares attribute values as the runs do.
    static bool sameAttributes(const NSAttributes& a, const NSAttributes& b);

protected:
    struct Run {
        std::size_t length;
        NSAttributes attributes;
    };
    bool rangeIsValid(foundation::NSRange range, const char* operation) const;
    // Splits runs so one starts at `index`; the index of that run (runs_.size() at the end).
    std::size_t splitAt(std::size_t index);
    void append(const NSAttributedString& other);
    // Drops empty runs and merges equal neighbours.
    void normalize();

    std::u16string units_;
    std::vector<Run> runs_;
};

}  // namespace appkit
