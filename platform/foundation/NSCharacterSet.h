#pragma once

#include <memory>
#include <optional>
#include <string>

#include "foundation/NSObject.h"

namespace foundation {

// A set of Unicode code points (over ICU's UnicodeSet, frozen: safe from any thread).
class NSCharacterSet : public NSObject {
public:
    // Letters, digits, "-", ".", "_", "~", the sub-delimiters "!$&'()*+,;=" and ":", "@", "/", "?".
    static const NSCharacterSet& URLQueryAllowedCharacterSet();
    // Space separators (Zs) and the tab.
    static const NSCharacterSet& whitespaceCharacterSet();
    // U+000A to U+000D, U+0085, U+2028 and U+2029.
    static const NSCharacterSet& newlineCharacterSet();
    // Separators (Z), U+0009 to U+000D and U+0085.
    static const NSCharacterSet& whitespaceAndNewlineCharacterSet();
    // Letters, marks and digits of every script (general categories L, M and N).
    static const NSCharacterSet& alphanumericCharacterSet();
    // Every code point of the UTF-8 text (invalid sequences add nothing).
    static NSCharacterSet characterSetWithCharactersInString(const std::string& characters);

    // The code points of the UTF-8 text, as characterSetWithCharactersInString: gives them.
    explicit NSCharacterSet(const std::string& members);
    // Every code point not in this set.
    NSCharacterSet invertedSet() const;
    bool characterIsMember(char32_t c) const;

    struct Members;

private:
    explicit NSCharacterSet(std::shared_ptr<const Members> members) : members_(std::move(members)) {}
    static const NSCharacterSet& withPattern(const char* pattern);
    std::shared_ptr<const Members> members_;
};

// stringByAddingPercentEncodingWithAllowedCharacters: every UTF-8 byte of a character outside `allowed`
// becomes "%" and two upper-case hexadecimal digits. Empty when the text is not valid UTF-8.
std::optional<std::string> stringByAddingPercentEncodingWithAllowedCharacters(const std::string& text,
                                                                              const NSCharacterSet& allowed);

}  // namespace foundation
