#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "foundation/CommonDigest.h"
#include "foundation/Value.h"

namespace kq {

// The bytes as upper-case hexadecimal text, two characters per byte; "" for no bytes.
std::string hexString(const foundation::Value::Bytes& data);
// The 20-byte SHA-1 digest of all the bytes, however many; nothing when the digest call fails.
std::optional<foundation::Value::Bytes> sha1Hash(const foundation::Value::Bytes& data);

namespace detail {

// The platform's digest calls count in 32 bits: longer input goes over in pieces of at most this.
inline constexpr std::size_t kLargestDigestPiece = std::numeric_limits<foundation::CC_LONG>::max();

// Calls `piece(offset, count)` for consecutive pieces of at most `largestPiece` bytes covering
// `length` bytes; none for no bytes.
template <class Piece>
void forEachDigestPiece(std::size_t length, std::size_t largestPiece, Piece&& piece) {
    for (std::size_t offset = 0; offset < length;) {
        const std::size_t count = std::min(length - offset, largestPiece);
        piece(offset, count);
        offset += count;
    }
}

enum class Digest { md5, sha1 };
// The digest of `length` bytes handed over in pieces of at most `largestPiece` bytes (a seam for
// tests: 4 GiB of input is beyond them); nothing when a digest call fails.
std::optional<foundation::Value::Bytes> digest(Digest kind, const std::uint8_t* data, std::size_t length,
                                               std::size_t largestPiece = kLargestDigestPiece);

}  // namespace detail

}  // namespace kq
