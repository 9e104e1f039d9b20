#pragma once

#include <cstdint>

// The CommonCrypto digest calls the library relies on: one pass over bytes already in memory, the raw
// digest written to `md`. Each returns `md`, or nullptr when the digest could not be computed.
namespace foundation {

using CC_LONG = std::uint32_t;

inline constexpr int CC_MD5_DIGEST_LENGTH = 16;
inline constexpr int CC_SHA1_DIGEST_LENGTH = 20;

unsigned char* CC_MD5(const void* data, CC_LONG len, unsigned char* md);
unsigned char* CC_SHA1(const void* data, CC_LONG len, unsigned char* md);

}  // namespace foundation
