#include "foundation/CommonDigest.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace foundation {

namespace {

bool cryptoReady() {
    // OpenSSL's exit-time cleanup would free its tables under a digest that a background queue is still
    // computing while the process exits; the process's end frees them anyway.
    static const bool initialised = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;
    return initialised;
}

const EVP_MD* md5() {
    // Fetched once and kept: the legacy handle makes OpenSSL look the algorithm up again at every
    // digest, which costs more than hashing a short text.
    static const EVP_MD* const fetched = [] {
        cryptoReady();
        const EVP_MD* md = EVP_MD_fetch(nullptr, "MD5", nullptr);
        return md ? md : EVP_md5();
    }();
    return fetched;
}

unsigned char* digest(const EVP_MD* type, const void* data, CC_LONG len, unsigned char* md) {
    if (!cryptoReady()) return nullptr;
    if (md == nullptr || (data == nullptr && len != 0)) return nullptr;
    static const unsigned char empty = 0;
    unsigned int written = 0;
    if (EVP_Digest(len == 0 ? &empty : data, len, md, &written, type, nullptr) != 1) return nullptr;
    return md;
}

int start(CCDigestContext* c, const EVP_MD* type) {
    if (c == nullptr || !cryptoReady()) return 0;
    c->evp.reset(EVP_MD_CTX_new());
    auto* context = static_cast<EVP_MD_CTX*>(c->evp.get());
    if (context == nullptr || EVP_DigestInit_ex(context, type, nullptr) != 1) {
        c->evp.reset();
        return 0;
    }
    return 1;
}

int update(CCDigestContext* c, const void* data, CC_LONG len) {
    if (c == nullptr || !c->evp || (data == nullptr && len != 0)) return 0;
    if (len == 0) return 1;
    return EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(c->evp.get()), data, len) == 1 ? 1 : 0;
}

int finish(unsigned char* md, CCDigestContext* c) {
    if (c == nullptr || !c->evp || md == nullptr) return 0;
    unsigned int written = 0;
    const int done = EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(c->evp.get()), md, &written) == 1 ? 1 : 0;
    c->evp.reset();
    return done;
}

}  // namespace

void CCDigestContext::Release::operator()(void* context) const {
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(context));
}

unsigned char* CC_MD5(const void* data, CC_LONG len, unsigned char* md) {
    return digest(md5(), data, len, md);
}

unsigned char* CC_SHA1(const void* data, CC_LONG len, unsigned char* md) {
    return digest(EVP_sha1(), data, len, md);
}

int CC_MD5_Init(CC_MD5_CTX* c) {
    return start(c, md5());
}
int CC_MD5_Update(CC_MD5_CTX* c, const void* data, CC_LONG len) {
    return update(c, data, len);
}
int CC_MD5_Final(unsigned char* md, CC_MD5_CTX* c) {
    return finish(md, c);
}
int CC_SHA1_Init(CC_SHA1_CTX* c) {
    return start(c, EVP_sha1());
}
int CC_SHA1_Update(CC_SHA1_CTX* c, const void* data, CC_LONG len) {
    return update(c, data, len);
}
int CC_SHA1_Final(unsigned char* md, CC_SHA1_CTX* c) {
    return finish(md, c);
}

}  // namespace foundation
