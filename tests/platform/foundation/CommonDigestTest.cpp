/*
 * Compares MD5 and SHA-1 digests, written as lowercase hex, with the known values for three
 * messages, and pins what the functions return: the output buffer on success, null when they
 * cannot digest.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/CommonDigest.h"

using namespace foundation;

namespace {

// Writes two digits per byte, high half first, so 0xd4 becomes "d4". The bytes must be unsigned,
// or the shift could give a negative index.
std::string hex(const unsigned char* bytes, int length) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < length; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0x0F];
    }
    return out;
}

struct Vector {
    std::string message, md5, sha1;
};

}  // namespace

TEST(CommonDigestTest, KnownDigestsOfTheStandardMessages) {
    const std::vector<Vector> vectors = {
        {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6",
         "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12"},
    };
    for (const auto& v : vectors) {
        unsigned char md5[CC_MD5_DIGEST_LENGTH], sha1[CC_SHA1_DIGEST_LENGTH];
        // Compares addresses, not contents: the call must return the very buffer it was given.
        ASSERT_EQ(CC_MD5(v.message.data(), static_cast<CC_LONG>(v.message.size()), md5), md5);
        ASSERT_EQ(CC_SHA1(v.message.data(), static_cast<CC_LONG>(v.message.size()), sha1), sha1);
        EXPECT_EQ(hex(md5, CC_MD5_DIGEST_LENGTH), v.md5) << v.message;
        EXPECT_EQ(hex(sha1, CC_SHA1_DIGEST_LENGTH), v.sha1) << v.message;
    }
}

TEST(CommonDigestTest, EmptyMessageWithoutAddressStillDigestsAndMissingOutputFails) {
    unsigned char md5[CC_MD5_DIGEST_LENGTH];
    ASSERT_EQ(CC_MD5(nullptr, 0, md5), md5);
    EXPECT_EQ(hex(md5, CC_MD5_DIGEST_LENGTH), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(CC_SHA1("abc", 3, nullptr), nullptr);
    // Null input passes with length 0 above, but not with a length that promises five bytes.
    EXPECT_EQ(CC_MD5(nullptr, 5, md5), nullptr);
}
