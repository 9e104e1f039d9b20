/*
 * Renders bytes as text through a digit table and hashes them with CommonDigest.
 */
#include "Kq/Classes/Categories/NSData+Kq.h"
#include "foundation/CommonDigest.h"

namespace kq {

std::string hexString(const foundation::Value::Bytes& data) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(data.size() * 2);
    for (std::uint8_t byte : data) {
        // The high half comes first: 0xAF gives 10 and 15, so "AF".
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

std::optional<foundation::Value::Bytes> sha1Hash(const foundation::Value::Bytes& data) {
    // The buffer gets its full length beforehand, because the call writes into it.
    foundation::Value::Bytes digest(foundation::CC_SHA1_DIGEST_LENGTH);
    if (!foundation::CC_SHA1(data.data(), static_cast<foundation::CC_LONG>(data.size()), digest.data())) {
        return std::nullopt;
    }
    return digest;
}

}  // namespace kq
