/*
 * Checks encoding against fixed pairs and random bytes, and decoding in a strict and a lenient
 * form. Both decoders return an optional, so a refused text differs from one that decodes to no
 * bytes. The strict form accepts just what the encoder writes in these tests, while the lenient
 * one first drops characters outside the alphabet.
 */
#include <gtest/gtest.h>

#include <random>

#include "foundation/Base64.h"

using foundation::Base64;
using Bytes = Base64::Bytes;

namespace {
Bytes bytesOf(const std::string& s) {
    return Bytes(s.begin(), s.end());
}
}  // namespace

TEST(Base64Test, EncodesTheStandardVectors) {
    // The last pair exercises the two symbols: FB FF FE splits into the six-bit groups 62, 63, 63,
    // 62, which gives "+//+".
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xfb\xff\xfe", "+//+"},
    };
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(Base64::encode(bytesOf(plain)), encoded);
        auto decoded = Base64::decode(encoded);
        ASSERT_TRUE(decoded) << encoded;
        EXPECT_EQ(*decoded, bytesOf(plain)) << encoded;
    }
}

TEST(Base64Test, RefusesEverythingThePlatformRefusesWithoutOptions) {
    const char* refused[] = {
        "Zg",            // padding required
        "Zg=",           // short padding
        "Zm9",           // length not a multiple of four
        "Zm9v\n",        // a line break
        "Zm9v\r\nYmFy",  // line breaks inside
        " Zm9v",         // a space
        "Zm 9v",
        "Zg==Zg==",  // padding inside
        "Z===",      // three padding characters
        "====",
        "Zm9-",  // URL-safe alphabet
        "Zm9_",
        "Zm9v\xc3\xa9Zg==",  // non-ASCII
    };
    for (const char* text : refused) EXPECT_FALSE(Base64::decode(text)) << text;
    // With its length given, the NUL counts as a fourth character. As a plain C string this would
    // be "Zm9" and fail for its length instead.
    EXPECT_FALSE(Base64::decode(std::string_view("Zm9\0", 4)));
}

TEST(Base64Test, RoundTripsEveryLengthAndByte) {
    // The fixed seed gives the same bytes on each run, so a failing length can be repeated.
    std::mt19937 random(7);
    for (std::size_t length = 0; length < 300; ++length) {
        Bytes bytes(length);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
        std::string text = Base64::encode(bytes);
        // Integer division rounds up to whole groups of three: 4 bytes give (4 + 2) / 3 = 2
        // groups, so 8 characters.
        EXPECT_EQ(text.size(), (length + 2) / 3 * 4);
        auto back = Base64::decode(text);
        ASSERT_TRUE(back) << length;
        EXPECT_EQ(*back, bytes) << length;
    }
}

TEST(Base64Test, SkipsUnknownCharactersWhenAsked) {
    const std::vector<std::uint8_t> hello = {'h', 'e', 'l', 'l', 'o'};
    EXPECT_EQ(Base64::decodeIgnoringUnknownCharacters("aGVsbG8=\n"), hello);
    EXPECT_EQ(Base64::decodeIgnoringUnknownCharacters(" aGVs\r\nbG8= !*"), hello);
    EXPECT_FALSE(Base64::decode("aGVsbG8=\n"));
    EXPECT_FALSE(Base64::decodeIgnoringUnknownCharacters("aGVsbG8"));
    // Padding is not an unknown character: it is kept, and is refused here for its place although
    // the length is eight.
    EXPECT_FALSE(Base64::decodeIgnoringUnknownCharacters("aG=VsbG8"));
    // Nothing is left after skipping, which is a success with no bytes, not a refusal.
    EXPECT_EQ(Base64::decodeIgnoringUnknownCharacters("\n\n"), std::vector<std::uint8_t>{});
}
