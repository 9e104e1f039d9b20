/*
 * Converts values, booleans and raw bytes to strings, hashes text through detail::digest, and
 * hands date parsing to date(). stringWithData and sha1Hash refuse input that is not valid UTF-8,
 * while hashMD5Data hashes whatever bytes the string holds.
 */
#include "Kq/Classes/Categories/NSData+Kq.h"
#include "Kq/Classes/Categories/NSString+Kq.h"
#include "Kq/Classes/KqDate.h"
#include "foundation/CommonDigest.h"
#include "foundation/NSStringEncoding.h"

namespace kq {

std::string NSStringKq::validatedString(const foundation::Value& value) {
    if (value.isNil()) return "";
    return value.description();
}

std::string NSStringKq::stringFromBoolean(bool value) {
    return value ? "1" : "0";
}

std::optional<std::string> NSStringKq::stringWithData(const foundation::Value::Bytes& bytes) {
    // The view only borrows the bytes; the copy is made after they have passed the check.
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!foundation::isValidUTF8(text)) return std::nullopt;
    return std::string(text);
}

foundation::Value::Bytes hashMD5Data(const std::string& text) {
    auto digest =
        detail::digest(detail::Digest::md5, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    // When no digest comes back the result is sixteen zero bytes, so its length is the same either
    // way.
    return digest ? *digest : foundation::Value::Bytes(foundation::CC_MD5_DIGEST_LENGTH, 0);
}

std::optional<std::string> sha1Hash(const std::string& text) {
    if (!foundation::isValidUTF8(text)) return std::nullopt;
    auto digest =
        detail::digest(detail::Digest::sha1, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    if (!digest) return std::nullopt;
    return hexString(*digest);
}

std::optional<double> dateWithDateFormat(const std::string& text, const std::string& format) {
    return date(text, format);
}

}  // namespace kq
