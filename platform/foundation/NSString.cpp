/*
 * Changes case, tests for substrings and takes the last part of a path, on UTF-8 texts. Case
 * mapping goes through UTF-16 and ICU's root locale, and malformed bytes come back as U+FFFD; the
 * other two work on bytes alone.
 */
#include "foundation/NSString.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <vector>

namespace foundation {

std::string NSString::lowercaseString(const std::string& text) {
    if (text.empty()) return text;
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t length = 0;
    u_strFromUTF8WithSub(nullptr, 0, &length, text.data(), static_cast<std::int32_t>(text.size()), 0xFFFD,
                         nullptr, &status);
    // The sizing call ends in a buffer-overflow error by design, and ICU functions do nothing when
    // handed a failed status, so it is cleared before each next call.
    status = U_ZERO_ERROR;
    std::vector<UChar> utf16(static_cast<std::size_t>(length) + 1);
    u_strFromUTF8WithSub(utf16.data(), length + 1, &length, text.data(),
                         static_cast<std::int32_t>(text.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) return text;

    // Lower-casing can lengthen a text (İ gives i + combining dot): ask for the size first.
    status = U_ZERO_ERROR;
    std::int32_t lowerLength = u_strToLower(nullptr, 0, utf16.data(), length, "", &status);
    std::vector<UChar> lower(static_cast<std::size_t>(lowerLength) + 1);
    status = U_ZERO_ERROR;
    u_strToLower(lower.data(), lowerLength + 1, utf16.data(), length, "", &status);
    if (U_FAILURE(status)) return text;

    status = U_ZERO_ERROR;
    std::int32_t utf8Length = 0;
    u_strToUTF8(nullptr, 0, &utf8Length, lower.data(), lowerLength, &status);
    // Has no room for a terminator; ICU reports that as a warning, which still means a complete
    // result.
    std::string out(static_cast<std::size_t>(utf8Length), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), utf8Length, &utf8Length, lower.data(), lowerLength, &status);
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) return text;
    return out;
}

bool NSString::containsString(const std::string& text, const std::string& needle) {
    return !needle.empty() && text.find(needle) != std::string::npos;
}

std::string NSString::lastPathComponent(const std::string& path) {
    std::size_t end = path.find_last_not_of('/');
    if (end == std::string::npos) return path.empty() ? "" : "/";
    std::size_t slash = path.rfind('/', end);
    // For "/a/b//", end is 3 and slash is 2, so one byte from 3 gives "b"; without a slash the
    // part starts at 0.
    return path.substr(slash == std::string::npos ? 0 : slash + 1,
                       end - (slash == std::string::npos ? 0 : slash + 1) + 1);
}

std::string NSString::uppercaseString(const std::string& text) {
    std::string upper;
    icu::UnicodeString::fromUTF8(text).toUpper(icu::Locale::getRoot()).toUTF8String(upper);
    return upper;
}

}  // namespace foundation
