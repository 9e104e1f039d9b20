#include "foundation/CommonDigest.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace foundation {

namespace {

unsigned char* digest(const EVP_MD* type, const void* data, CC_LONG len, unsigned char* md) {
    // OpenSSL's exit-time cleanup would free its tables under a digest that a background queue is still
    // computing while the process exits; the process's end frees them anyway.
    static const bool initialised = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;
    if (!initialised) return nullptr;
    if (md == nullptr || (data == nullptr && len != 0)) return nullptr;
    static const unsigned char empty = 0;
    unsigned int written = 0;
    if (EVP_Digest(len == 0 ? &empty : data, len, md, &written, type, nullptr) != 1) return nullptr;
    return md;
}

}  // namespace

unsigned char* CC_MD5(const void* data, CC_LONG len, unsigned char* md) {
    // Fetched once and kept: the legacy handle makes OpenSSL look the algorithm up again at every
    // digest, which costs more than hashing a short text.
    static const EVP_MD* const md5 = [] {
        OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
        const EVP_MD* fetched = EVP_MD_fetch(nullptr, "MD5", nullptr);
        return fetched ? fetched : EVP_md5();
    }();
    return digest(md5, data, len, md);
}

unsigned char* CC_SHA1(const void* data, CC_LONG len, unsigned char* md) {
    return digest(EVP_sha1(), data, len, md);
}

}  // namespace foundation
