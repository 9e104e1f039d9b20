#pragma once

#include <bitset>
#include <optional>
#include <string>

#include "foundation/NSObject.h"

namespace foundation {

// A set of characters. The URL component sets the loader uses are ASCII-only; every other character
// is outside them.
class NSCharacterSet : public NSObject {
public:
    // Letters, digits, "-", ".", "_", "~", the sub-delimiters "!$&'()*+,;=" and ":", "@", "/", "?".
    static const NSCharacterSet& URLQueryAllowedCharacterSet();

    explicit NSCharacterSet(const std::string& asciiMembers);
    bool characterIsMember(char32_t c) const { return c < 128 && members_[c]; }

private:
    std::bitset<128> members_;
};

// stringByAddingPercentEncodingWithAllowedCharacters: every UTF-8 byte of a character outside `allowed`
// becomes "%" and two upper-case hexadecimal digits. Empty when the text is not valid UTF-8.
std::optional<std::string> stringByAddingPercentEncodingWithAllowedCharacters(const std::string& text,
                                                                              const NSCharacterSet& allowed);

}  // namespace foundation
