#pragma once

#include <memory>
#include <optional>
#include <string>

#include "foundation/NSCharacterSet.h"
#include "foundation/NSObject.h"

namespace foundation {

// A scanner over a text, with the platform's defaults: letter case ignored and white space and line
// breaks skipped before each scan. Its location counts UTF-16 units. Not for use from two threads.
class NSScanner : public NSObject {
public:
    explicit NSScanner(const std::string& string);
    static std::shared_ptr<NSScanner> scannerWithString(const std::string& string);

    const std::string& string() const { return string_; }
    std::size_t scanLocation() const { return location_; }
    // Clamped to the text's length.
    void setScanLocation(std::size_t location);
    bool caseSensitive() const { return caseSensitive_; }
    void setCaseSensitive(bool caseSensitive) { caseSensitive_ = caseSensitive; }
    // Nothing skipped when unset.
    void setCharactersToBeSkipped(std::optional<NSCharacterSet> characters) {
        skipped_ = std::move(characters);
    }
    // True when only characters to be skipped remain.
    bool isAtEnd() const;

    // Skips, then reads everything up to the next occurrence of `stop`, or to the end when it does not
    // occur; false when nothing was read. `into` (when given) receives what was read.
    bool scanUpToString(const std::string& stop, std::string* into = nullptr);
    // Skips, then reads `text` when it comes next; false (and the location unchanged) otherwise.
    bool scanString(const std::string& text, std::string* into = nullptr);

private:
    std::size_t skippedFrom(std::size_t location) const;
    bool matchesAt(std::size_t location, const std::u16string& text) const;

    std::string string_;
    std::u16string units_;
    std::size_t location_ = 0;
    bool caseSensitive_ = false;
    std::optional<NSCharacterSet> skipped_ = NSCharacterSet::whitespaceAndNewlineCharacterSet();
};

}  // namespace foundation
