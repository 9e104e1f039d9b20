#pragma once

#include <optional>
#include <string>

#include "foundation/Value.h"

namespace kq {

// The string category's class methods. `validString` forwards to `validatedString` of the class that
// received the message: call it as `Sub::validString<Sub>(value)` for a subclass that overrides it.
struct NSStringKq {
    template <class Receiver = NSStringKq>
    static std::string validString(const foundation::Value& value) {
        return Receiver::validatedString(value);
    }
    // Nil gives ""; any other object its description text.
    static std::string validatedString(const foundation::Value& value);
    static std::string stringFromBoolean(bool value);
    // The bytes decoded as UTF-8; nothing when they are not valid UTF-8.
    static std::optional<std::string> stringWithData(const foundation::Value::Bytes& bytes);
};

// The 16-byte MD5 digest (RFC 1321) of the text's UTF-8 bytes, raw: neither hexadecimal nor Base64.
foundation::Value::Bytes hashMD5Data(const std::string& text);
// The SHA-1 digest of the text's UTF-8 bytes as 40 upper-case hexadecimal characters; nothing when the
// text is not valid UTF-8.
std::optional<std::string> sha1Hash(const std::string& text);

// The date that the whole text gives strictly under the pattern, in the user's locale, calendar and
// time zone (kq::date(text, withFormat)); nothing when it does not match.
std::optional<double> dateWithDateFormat(const std::string& text, const std::string& format);

}  // namespace kq
