/*
 * Turns loosely typed values, booleans and raw bytes into strings, and strings into digests or
 * dates. Text that must be UTF-8 passes one strict check first, and a failure comes back as an
 * empty optional instead of altered text. The functions share no state, so they can be called in
 * any order.
 */
#include "Kq/Classes/Categories/NSData+Kq.h"
#include "Kq/Classes/Categories/NSString+Kq.h"
#include "Kq/Classes/KqDate.h"
#include "foundation/CommonDigest.h"

namespace kq {

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUTF8(const foundation::Value::Bytes& b) {
    std::size_t i = 0, n = b.size();
    while (i < n) {
        unsigned c = b[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        // For C3 A9 the lead byte leaves 3, and (3 << 6) | 0x29 gives 0xE9, above the two-byte
        // minimum 0x80. C0 80 gives 0, below it, and is refused.
        std::size_t len;
        unsigned min;
        if ((c & 0xE0) == 0xC0) {
            len = 2, min = 0x80, c &= 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3, min = 0x800, c &= 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4, min = 0x10000, c &= 0x07;
        } else {
            return false;
        }
        // Must come before the loop, which would otherwise read past the end on a sequence cut
        // short.
        if (i + len > n) return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((b[i + k] & 0xC0) != 0x80) return false;
            c = (c << 6) | (b[i + k] & 0x3F);
        }
        if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

}  // namespace

std::string NSStringKq::validatedString(const foundation::Value& value) {
    if (value.isNil()) return "";
    return value.description();
}

std::string NSStringKq::stringFromBoolean(bool value) {
    return value ? "1" : "0";
}

std::optional<std::string> NSStringKq::stringWithData(const foundation::Value::Bytes& bytes) {
    if (!isValidUTF8(bytes)) return std::nullopt;
    return std::string(bytes.begin(), bytes.end());
}

foundation::Value::Bytes hashMD5Data(const std::string& text) {
    foundation::Value::Bytes digest(foundation::CC_MD5_DIGEST_LENGTH, 0);
    foundation::CC_MD5(text.data(), static_cast<foundation::CC_LONG>(text.size()), digest.data());
    return digest;
}

std::optional<std::string> sha1Hash(const std::string& text) {
    foundation::Value::Bytes bytes(text.begin(), text.end());
    if (!isValidUTF8(bytes)) return std::nullopt;
    // Passing bytes rather than a string selects the other overload, so this does not call itself.
    auto digest = sha1Hash(bytes);
    if (!digest) return std::nullopt;
    return hexString(*digest);
}

std::optional<double> dateWithDateFormat(const std::string& text, const std::string& format) {
    return date(text, format);
}

}  // namespace kq
