/*
 * Checks MD5 and SHA-1 of strings against known digests, including empty, non-ASCII and malformed
 * input.
 */
#include <gtest/gtest.h>

#include "Kq/Classes/Categories/NSData+Kq.h"
#include "Kq/Classes/Categories/NSString+Kq.h"

TEST(NSStringKqDigestTest, MD5IsTheRawSixteenByteDigestOfTheUTF8Bytes) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},  // zero bytes, not 16 zero bytes
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"caf\xc3\xa9", "07117FE4A1EBD544965DC19573183DA2"},
    };
    for (const auto& [text, hex] : cases) {
        auto digest = kq::hashMD5Data(text);
        // The length is checked apart from the text form, where the same 16 bytes take 32
        // characters.
        EXPECT_EQ(digest.size(), 16u);
        EXPECT_EQ(kq::hexString(digest), hex) << text;
    }
}

TEST(NSStringKqDigestTest, SHA1OfTextIsFortyHexCharactersAndFollowsTheBytes) {
    EXPECT_EQ(kq::sha1Hash(std::string()), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
    EXPECT_EQ(kq::sha1Hash(std::string("abc")), "A9993E364706816ABA3E25717850C26C9CD0D89D");
    // Composed and decomposed forms are different bytes, so different digests.
    EXPECT_NE(kq::sha1Hash(std::string("caf\xc3\xa9")), kq::sha1Hash(std::string("cafe\xcc\x81")));
    // The byte 0xff never occurs in UTF-8, so there is no text to hash and the result is nullopt
    // rather than a digest.
    EXPECT_EQ(kq::sha1Hash(std::string("\xff")), std::nullopt);
}
