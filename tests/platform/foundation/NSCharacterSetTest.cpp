/*
 * Checks percent-encoding with the URL query set, first for each ASCII character on its own, then
 * for longer UTF-8 and malformed text.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/NSCharacterSet.h"

using namespace foundation;

TEST(PercentEncodingTest, URLQuerySetKeepsExactlyItsASCIIMembers) {
    const std::string kept =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~!$&'()*+,;=:@/?";
    const auto& set = NSCharacterSet::URLQueryAllowedCharacterSet();
    for (int c = 0; c < 128; ++c) {
        const std::string one(1, static_cast<char>(c));
        auto encoded = stringByAddingPercentEncodingWithAllowedCharacters(one, set);
        ASSERT_TRUE(encoded);
        if (kept.find(static_cast<char>(c)) != std::string::npos && c != 0) {
            EXPECT_EQ(*encoded, one) << c;
        } else {
            // Room for the percent sign, two hex digits and the closing zero; a space, 32, becomes
            // %20.
            char expected[4];
            std::snprintf(expected, sizeof expected, "%%%02X", c);
            EXPECT_EQ(*encoded, expected) << c;
        }
    }
}

TEST(PercentEncodingTest, EncodesTheUTF8BytesOfOtherCharactersAndRefusesMalformedText) {
    const auto& set = NSCharacterSet::URLQueryAllowedCharacterSet();
    // The set keeps &, =, + and /, so it suits a whole query but does not protect these characters
    // inside a single value.
    EXPECT_EQ(*stringByAddingPercentEncodingWithAllowedCharacters("&d=2024-03-05 14.07.09.042&h=a+/b==", set),
              "&d=2024-03-05%2014.07.09.042&h=a+/b==");
    EXPECT_EQ(*stringByAddingPercentEncodingWithAllowedCharacters("\xd9\xa2 \xc3\xa9\xf0\x9f\x8e\xb5", set),
              "%D9%A2%20%C3%A9%F0%9F%8E%B5");
    EXPECT_EQ(*stringByAddingPercentEncodingWithAllowedCharacters("", set), "");
    // One bad sequence refuses the whole text, so the valid "a" before the cut-off \xc3 is not
    // returned alone.
    for (const char* bad : {"\xff", "a\xc3", "\xed\xa0\x80" /* surrogate */, "\xc0\xaf" /* overlong */}) {
        EXPECT_FALSE(stringByAddingPercentEncodingWithAllowedCharacters(bad, set)) << bad;
    }
}
