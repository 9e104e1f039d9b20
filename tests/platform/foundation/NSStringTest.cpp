/*
 * Checks lower-casing, last path component and substring search on fixed texts, including empty
 * ones.
 */
#include <gtest/gtest.h>

#include "foundation/NSString.h"

using foundation::NSString;

namespace {

TEST(NSStringTest, LowercasesAllOfUnicodeIndependentOfLanguage) {
    EXPECT_EQ(NSString::lowercaseString("AlarmClock.QTZ"), "alarmclock.qtz");
    // The last sigma of a word takes its final form, so lower-casing must look at neighbouring
    // letters and not map each one alone.
    EXPECT_EQ(NSString::lowercaseString("ÄÖÜ ΣΑΣ"), "äöü σας");
    // Lower-casing that makes the text longer: İ becomes i and a combining dot.
    EXPECT_EQ(NSString::lowercaseString("İ"), "i\xCC\x87");
    EXPECT_EQ(NSString::lowercaseString(""), "");
}

TEST(NSStringTest, TakesTheLastPathComponent) {
    // Repeated and trailing slashes do not count, so "//a//b//" gives "b"; a path of only a slash
    // stays a slash.
    const std::pair<const char*, const char*> cases[] = {
        {"/Users/me/Clock.qtz", "Clock.qtz"},
        {"/Clocks/", "Clocks"},
        {"Face.qtz", "Face.qtz"},
        {"/", "/"},
        {"", ""},
        {"//a//b//", "b"},
    };
    for (const auto& [path, last] : cases) EXPECT_EQ(NSString::lastPathComponent(path), last) << path;
}

TEST(NSStringTest, ContainsIsAPlainSubstringAndNothingContainsTheEmptyText) {
    EXPECT_TRUE(NSString::containsString("alarmclock.qtz", "clock"));
    EXPECT_FALSE(NSString::containsString("face.qtz", "clock"));
    EXPECT_FALSE(NSString::containsString("face.qtz", ""));
}

}  // namespace
