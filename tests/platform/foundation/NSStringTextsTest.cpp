// Characters, UTF-16 ranges, trimming, folding and the standard comparison over UTF-8 texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/NSCharacterSet.h"
#include "foundation/NSString.h"
#include "support/UserLocale.h"

using namespace foundation;
using Bounds = std::vector<std::size_t>;

namespace {

// The two spellings of é differ in bytes (two against three) and in UTF-16 units (one against
// two), yet each is a single character.
const std::string kComposedE = "\xC3\xA9";         // é, U+00E9
const std::string kDecomposedE = "e\xCC\x81";      // e + U+0301
const std::string kGrinning = "\xF0\x9F\x98\x80";  // 😀, two UTF-16 units
// Three people of four bytes each, tied by two zero-width joiners of three bytes: 18 bytes that
// count as one character.
const std::string kFamily =
    "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";  // 👨‍👩‍👧
// Two regional indicators of four bytes each, which pair up into one character of 8 bytes.
const std::string kFlag = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";                    // 🇩🇪

TEST(NSStringCharacters, CountsExtendedGraphemeClusters) {
    // The bounds are byte offsets, starting at 0 and ending at the text's size, so n characters
    // give n + 1 entries and an empty text gives just {0}.
    struct Case {
        std::string text;
        Bounds bounds;
    };
    // Two flags in a row must split after the first pair, at byte 8. Malformed bytes still count:
    // a stray FF is one character, and so is each cut-off sequence, E2 82 or F0 9F 98. Some
    // literals are split because a following "b" would be read as part of the hex escape.
    const std::vector<Case> cases = {
        {"", {0}},
        {"abc", {0, 1, 2, 3}},
        {kComposedE + "!", {0, 2, 3}},
        {kDecomposedE + "!", {0, 3, 4}},
        {kGrinning + "x", {0, 4, 5}},
        {kFamily, {0, kFamily.size()}},
        {kFlag + kFlag, {0, 8, 16}},
        {"\r\n", {0, 2}},
        {"a\xFF"
         "b",
         {0, 1, 2, 3}},
        {"\xE2\x82"
         "b\xF0\x9F\x98",
         {0, 2, 3, 6}},
    };
    for (const auto& c : cases) EXPECT_EQ(NSString::characterBoundaries(c.text), c.bounds) << c.text;
}

// Stepping from the start finds the same characters as the whole table, and none past the end.
TEST(NSStringCharacters, StepsToAPositionFromTheStart) {
    const std::vector<std::string> texts = {"",
                                            "abc",
                                            kComposedE + "!" + kDecomposedE,
                                            kGrinning + kFamily + "x",
                                            kFlag + kFlag + kFlag,
                                            "a\r\nb",
                                            "a\xFF"
                                            "b\xE2\x82"
                                            "c"};
    for (const auto& text : texts) {
        const Bounds bounds = NSString::characterBoundaries(text);
        // The table has at least one entry even for an empty text, so this cannot wrap below zero.
        const std::size_t characters = bounds.size() - 1;
        // Both loops go one past the number of characters, to reach starts and counts that lie
        // just outside the text.
        for (std::size_t from = 0; from <= characters + 1; ++from) {
            for (std::size_t count = 0; count <= characters + 1; ++count) {
                const auto span = NSString::characterSpan(text, from, count);
                // A span that would run over the end is refused, not shortened: in "abc", two
                // characters from 2 give nothing. Zero characters from 3 is still valid and gives
                // the empty span at the end.
                if (from + count > characters) {
                    EXPECT_EQ(span, std::nullopt) << text << " " << from << " " << count;
                    continue;
                }
                ASSERT_TRUE(span) << text << " " << from << " " << count;
                EXPECT_EQ(span->start, bounds[from]) << text << " " << from << " " << count;
                EXPECT_EQ(span->end, bounds[from + count]) << text << " " << from << " " << count;
            }
        }
    }
}

TEST(NSStringCharacters, MeasuresAndFindsInUTF16Units) {
    EXPECT_EQ(NSString::length(""), 0u);
    EXPECT_EQ(NSString::length(kGrinning), 2u);
    EXPECT_EQ(NSString::length(kDecomposedE), 2u);
    // The emoji takes two UTF-16 units, then "a" and "b" one each, which puts "@" at 4; its byte
    // offset would be 6.
    EXPECT_EQ(NSString::rangeOfString(kGrinning + "ab@cd", "@"), NSMakeRange(4, 1));
    EXPECT_EQ(NSString::rangeOfString("abcabc", "bc"), NSMakeRange(1, 2));
    // The search is case-sensitive, and an empty search text counts as not found rather than as a
    // match at 0.
    EXPECT_EQ(NSString::rangeOfString("abc", "C").location, NSNotFound);
    EXPECT_EQ(NSString::rangeOfString("abc", "").location, NSNotFound);
    EXPECT_EQ(NSString::rangeOfString("", "a").location, NSNotFound);
}

TEST(NSStringCharacters, TrimsAndSplitsAtTheSetsCodePoints) {
    const auto& space = NSCharacterSet::whitespaceAndNewlineCharacterSet();
    // The tail holds U+2028 and U+00A0, several bytes each, so trimming has to work on whole code
    // points. The space between "a" and "b" stays, as only the ends are trimmed.
    EXPECT_EQ(NSString::stringByTrimmingCharactersInSet(" \t\n a b \xE2\x80\xA8\xC2\xA0", space), "a b");
    EXPECT_EQ(NSString::stringByTrimmingCharactersInSet(" \n ", space), "");
    EXPECT_EQ(NSString::stringByTrimmingCharactersInSet("", space), "");
    const auto quote = NSCharacterSet::characterSetWithCharactersInString("\"");
    EXPECT_EQ(NSString::stringByTrimmingCharactersInSet("\"\"\"a\"b\"", quote), "a\"b");
    const auto comma = NSCharacterSet::characterSetWithCharactersInString(",");
    // Neighbouring separators leave an empty piece between them, and an empty text gives one empty
    // piece, not an empty list.
    EXPECT_EQ(NSString::componentsSeparatedByCharactersInSet("a,,b", comma),
              (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(NSString::componentsSeparatedByCharactersInSet("", comma), (std::vector<std::string>{""}));
}

TEST(NSStringCharacters, FoldsDiacriticsAway) {
    const unsigned fold = NSString::NSDiacriticInsensitiveSearch;
    // The final "e" stands in its own literal because it is a hex digit and would otherwise extend
    // the escape before it.
    EXPECT_EQ(NSString::stringByFoldingWithOptions("Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
                                                   "e",
                                                   fold, "en_US"),
              "Creme brulee");
    EXPECT_EQ(NSString::stringByFoldingWithOptions(kDecomposedE, fold, "en_US"), "e");
    // Swedish counts Å and ö as letters of their own, yet folding under sv_SE still reduces them
    // to A and o.
    EXPECT_EQ(NSString::stringByFoldingWithOptions("\xC3\x85ngstr\xC3\xB6m", fold, "sv_SE"), "Angstrom");
    EXPECT_EQ(NSString::stringByFoldingWithOptions(kGrinning, fold, "en_US"), kGrinning);
    // Without the option the text comes back unchanged, byte for byte.
    EXPECT_EQ(NSString::stringByFoldingWithOptions(kComposedE, 0, "en_US"), kComposedE);
}

TEST(NSStringCharacters, ComparesAsTheFileBrowserSorts) {
    // The order depends on the user's locale, so it is pinned to keep the table independent of the
    // machine.
    orvex::test::UserLocale locale("en_US");
    struct Case {
        std::string a, b;
        NSComparisonResult order;
    };
    // Runs of digits compare as numbers, so 9 comes before 10. Case does not outweigh the letters
    // ("apple" before "Banana") but settles a tie, with "a" before "A". Both spellings of é
    // compare as the same.
    const std::vector<Case> cases = {
        {"item 9", "item 10", NSOrderedAscending},
        {"item 10", "item 9", NSOrderedDescending},
        {"file2.txt", "file10.txt", NSOrderedAscending},
        {"same", "same", NSOrderedSame},
        {kComposedE, kDecomposedE, NSOrderedSame},
        {"apple", "Banana", NSOrderedAscending},
        {"a", "A", NSOrderedAscending},
        {"", "a", NSOrderedAscending},
        {"\xC3\xA4pfel", "birne", NSOrderedAscending},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NSString::localizedStandardCompare(c.a, c.b), c.order) << c.a << " " << c.b;
}

TEST(NSStringCharacters, ComparesInTheUsersLocale) {
    {
        // Swedish sorts ä after z, while German sorts it with a, so the same pair changes order.
        // The block ends this locale before the next one is set.
        orvex::test::UserLocale locale("sv_SE");
        EXPECT_EQ(NSString::localizedStandardCompare("\xC3\xA4pple", "zebra"), NSOrderedDescending);
    }
    orvex::test::UserLocale locale("de_DE");
    EXPECT_EQ(NSString::localizedStandardCompare("\xC3\xA4pple", "zebra"), NSOrderedAscending);
}

TEST(NSCharacterSetUnicode, HoldsThePlatformsSets) {
    const auto& whitespace = NSCharacterSet::whitespaceCharacterSet();
    const auto& newlines = NSCharacterSet::newlineCharacterSet();
    const auto& both = NSCharacterSet::whitespaceAndNewlineCharacterSet();
    const auto& alphanumerics = NSCharacterSet::alphanumericCharacterSet();
    // The code point is cast to a plain number for the failure message, as C++20 streams do not
    // accept char32_t.
    for (char32_t c : {U' ', U'\t', U'\u00A0', U'\u3000'}) {
        EXPECT_TRUE(whitespace.characterIsMember(c)) << static_cast<unsigned>(c);
        EXPECT_TRUE(both.characterIsMember(c)) << static_cast<unsigned>(c);
    }
    // Line and paragraph separators belong to the newline set and the joint set, but not to the
    // plain whitespace set.
    for (char32_t c : {U'\n', U'\r', U'\u0085', U'\u2028', U'\u2029'}) {
        EXPECT_TRUE(newlines.characterIsMember(c)) << static_cast<unsigned>(c);
        EXPECT_FALSE(whitespace.characterIsMember(c)) << static_cast<unsigned>(c);
        EXPECT_TRUE(both.characterIsMember(c)) << static_cast<unsigned>(c);
    }
    // The set reaches well beyond ASCII: a combining accent, an Arabic-Indic digit and a Chinese
    // character are all members.
    for (char32_t c : {U'a', U'Z', U'7', U'\u00E9', U'\u0301', U'\u0661', U'\u4E2D'}) {
        EXPECT_TRUE(alphanumerics.characterIsMember(c)) << static_cast<unsigned>(c);
    }
    for (char32_t c : {U' ', U'_', U'-', U'!', U'\U0001F600'})
        EXPECT_FALSE(alphanumerics.characterIsMember(c)) << static_cast<unsigned>(c);
    EXPECT_TRUE(alphanumerics.invertedSet().characterIsMember(U'_'));
    EXPECT_FALSE(alphanumerics.invertedSet().characterIsMember(U'a'));

    // The emoji must enter the set as one code point, not as two surrogates. The stray FF byte
    // must not bring in U+FFFD, the usual replacement character.
    const auto given = NSCharacterSet::characterSetWithCharactersInString("a" + kGrinning + "\xFF");
    EXPECT_TRUE(given.characterIsMember(U'a'));
    EXPECT_TRUE(given.characterIsMember(U'\U0001F600'));
    EXPECT_FALSE(given.characterIsMember(U'\uFFFD'));
    EXPECT_FALSE(NSCharacterSet::characterSetWithCharactersInString("").characterIsMember(U'a'));
}

}  // namespace
