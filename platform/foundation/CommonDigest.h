#pragma once

#include <cstdint>
#include <memory>

// The CommonCrypto digest calls the library relies on, over bytes already in memory, the raw digest
// written to `md`. The one-shot calls return `md`, or nullptr when the digest could not be computed;
// the Init/Update/Final calls, for input longer than one 32-bit count, return 1, or 0 on failure.
namespace foundation {

using CC_LONG = std::uint32_t;

inline constexpr int CC_MD5_DIGEST_LENGTH = 16;
inline constexpr int CC_SHA1_DIGEST_LENGTH = 20;

unsigned char* CC_MD5(const void* data, CC_LONG len, unsigned char* md);
unsigned char* CC_SHA1(const void* data, CC_LONG len, unsigned char* md);

// A digest in progress; Final ends it, and a context dropped before that frees what it holds.
struct CCDigestContext {
    struct Release {
        void operator()(void* context) const;
    };
    std::unique_ptr<void, Release> evp;
};
using CC_MD5_CTX = CCDigestContext;
using CC_SHA1_CTX = CCDigestContext;

int CC_MD5_Init(CC_MD5_CTX* c);
int CC_MD5_Update(CC_MD5_CTX* c, const void* data, CC_LONG len);
int CC_MD5_Final(unsigned char* md, CC_MD5_CTX* c);
int CC_SHA1_Init(CC_SHA1_CTX* c);
int CC_SHA1_Update(CC_SHA1_CTX* c, const void* data, CC_LONG len);
int CC_SHA1_Final(unsigned char* md, CC_SHA1_CTX* c);

}  // namespace foundation
