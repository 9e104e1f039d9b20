/*
 * Checks the form and uniqueness of 200 random UUID texts, then the byte order of one built from
 * known bytes.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "foundation/NSUUID.h"

using foundation::NSUUID;

TEST(NSUUIDTest, TextIsThirtySixUpperCaseCharactersOfARandomVersion4Identifier) {
    // The fixed 4 is the version digit; the 8, 9, A or B opening the fourth group carries the
    // variant bits.
    const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        std::string text = NSUUID::UUID()->UUIDString();
        EXPECT_TRUE(std::regex_match(text, form)) << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(NSUUIDTest, TextFollowsTheBytesInOrder) {
    NSUUID uuid(
        {0x00, 0x01, 0x02, 0x03, 0xA4, 0xB5, 0x46, 0xC7, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF});
    EXPECT_EQ(uuid.UUIDString(), "00010203-A4B5-46C7-8899-AABBCCDDEEFF");
}
