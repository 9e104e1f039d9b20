/*
 * Checks the hexadecimal text of byte arrays, then uses that text to compare SHA-1 digests with
 * their known values, including the digest of empty input.
 */
#include <gtest/gtest.h>

#include "Kq/Classes/Categories/NSData+Kq.h"

using Bytes = foundation::Value::Bytes;

TEST(NSDataKqTest, HexStringIsUpperCaseTwoCharactersPerByte) {
    EXPECT_EQ(kq::hexString({}), "");
    EXPECT_EQ(kq::hexString({0x00, 0x0F, 0xA5}), "000FA5");
    Bytes all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
    const std::string text = kq::hexString(all);
    // 256 bytes give 512 characters, so bytes below 0x10 keep their leading zero.
    EXPECT_EQ(text.size(), 512u);
    EXPECT_EQ(text.find_first_not_of("0123456789ABCDEF"), std::string::npos);
}

TEST(NSDataKqTest, SHA1OfDataIsTheRawTwentyByteDigest) {
    EXPECT_EQ(kq::hexString(*kq::sha1Hash({})), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
    EXPECT_EQ(kq::hexString(*kq::sha1Hash({'a', 'b', 'c'})), "A9993E364706816ABA3E25717850C26C9CD0D89D");
}
