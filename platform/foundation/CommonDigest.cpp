#include "foundation/CommonDigest.h"

#include <openssl/evp.h>

namespace foundation {

namespace {

unsigned char* digest(const EVP_MD* type, const void* data, CC_LONG len, unsigned char* md) {
    if (md == nullptr || (data == nullptr && len != 0)) return nullptr;
    static const unsigned char empty = 0;
    unsigned int written = 0;
    if (EVP_Digest(len == 0 ? &empty : data, len, md, &written, type, nullptr) != 1) return nullptr;
    return md;
}

}  // namespace

unsigned char* CC_MD5(const void* data, CC_LONG len, unsigned char* md) {
    return digest(EVP_md5(), data, len, md);
}

unsigned char* CC_SHA1(const void* data, CC_LONG len, unsigned char* md) {
    return digest(EVP_sha1(), data, len, md);
}

}  // namespace foundation
