#include <algorithm>

#include "Kq/Classes/Categories/NSData+Kq.h"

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
    return detail::digest(detail::Digest::sha1, data.data(), data.size());
}

namespace detail {

std::optional<foundation::Value::Bytes> digest(Digest kind, const std::uint8_t* data, std::size_t length,
                                               std::size_t largestPiece) {
    using namespace foundation;
    const bool md5 = kind == Digest::md5;
    Value::Bytes out(md5 ? CC_MD5_DIGEST_LENGTH : CC_SHA1_DIGEST_LENGTH, 0);
    CCDigestContext context;
    bool done = (md5 ? CC_MD5_Init(&context) : CC_SHA1_Init(&context)) == 1;
    largestPiece = std::clamp<std::size_t>(largestPiece, 1, kLargestDigestPiece);
    forEachDigestPiece(length, largestPiece, [&](std::size_t offset, std::size_t count) {
        const auto size = static_cast<CC_LONG>(count);
        done = done && (md5 ? CC_MD5_Update(&context, data + offset, size)
                            : CC_SHA1_Update(&context, data + offset, size)) == 1;
    });
    done = done && (md5 ? CC_MD5_Final(out.data(), &context) : CC_SHA1_Final(out.data(), &context)) == 1;
    if (!done) return std::nullopt;
    return out;
}

}  // namespace detail

}  // namespace kq
