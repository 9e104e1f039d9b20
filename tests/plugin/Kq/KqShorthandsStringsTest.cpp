#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "Kq/Classes/KqShorthands+Strings.h"
#include "support/LogCapture.h"
#include "support/UserLocale.h"

using namespace kq;

namespace {

// The same visible "é" in two encodings: one code point, U+00E9, in two bytes, and "e" followed by
// the combining accent U+0301 in three bytes. Each counts as one character.
const std::string kComposedE = "\xC3\xA9";
const std::string kDecomposedE = "e\xCC\x81";
const std::string kGrinning = "\xF0\x9F\x98\x80";

TEST(KqStrings, HoldsTheModuleConstantsAndBridges) {
    EXPECT_EQ(deltaChar(), "\xF0\x9D\x9A\xAB");
    // Equal addresses show that deltaChar returns a reference to one lasting string rather than a
    // new copy per call.
    EXPECT_EQ(&deltaChar(), &deltaChar());
    EXPECT_EQ(keyEquivalentEscape(), "\x1B");
    EXPECT_EQ(CharacterMembers::delta("x"), deltaChar());
    EXPECT_EQ(CharacterMembers::stringValue(kDecomposedE), kDecomposedE);
    EXPECT_EQ(UnicodeScalarMembers::characterValue(U'\U0001F600'), kGrinning);
    EXPECT_EQ(UnicodeScalarMembers::stringValue(U'A'), "A");
    EXPECT_EQ(UnicodeScalarMembers::stringValue(U'\u00E9'), kComposedE);
    // D800 is a surrogate, which is no Unicode scalar value and has no UTF-8 form. It is built
    // from a number because a character literal cannot name it.
    EXPECT_EQ(UnicodeScalarMembers::stringValue(char32_t{0xD800}), std::nullopt);
    EXPECT_TRUE(isNotEmpty(" "));
    EXPECT_FALSE(isNotEmpty(""));
    EXPECT_EQ(nsString("a"), "a");
    EXPECT_EQ(notificationName("Changed"), "Changed");
    EXPECT_EQ(userInterfaceItemIdentifier("cell"), "cell");
    EXPECT_EQ(fileURL("/tmp/a b")->absoluteString(), "file:///tmp/a%20b");
    EXPECT_EQ(url("https://example.com/x")->absoluteString(), "https://example.com/x");
    EXPECT_EQ(url("not a url"), nullptr);
    ASSERT_NE(expression("1 + 2 * 3"), nullptr);
    EXPECT_EQ(expression("1 + 2 * 3")->expressionValueWithObject().number(), 7);
    orvex::test::LogCapture logs;
    // This expression is refused with a null result and exactly one log line; the capture starts
    // just before it, so earlier calls do not add to the count.
    EXPECT_EQ(expression("FUNCTION('a', 'exit:')"), nullptr);
    EXPECT_EQ(logs.logLines().size(), 1u);
}

TEST(KqStrings, CountsPositionsInCharacters) {
    const std::string text = kComposedE + "!" + kGrinning + kDecomposedE;  // four characters
    struct Case {
        long position;
        std::optional<std::string> character, suffix, safeSuffix;
    };
    const std::vector<Case> cases = {
        {-1, std::nullopt, std::nullopt, std::nullopt},
        {0, kComposedE, text, text},
        {1, "!", "!" + kGrinning + kDecomposedE, "!" + kGrinning + kDecomposedE},
        {2, kGrinning, kGrinning + kDecomposedE, kGrinning + kDecomposedE},
        {3, kDecomposedE, kDecomposedE, kDecomposedE},
        {4, std::nullopt, "", std::nullopt},
        {5, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(subscript(text, c.position), c.character) << c.position;
        EXPECT_EQ(suffixFromIndex(text, c.position), c.suffix) << c.position;
        EXPECT_EQ(suffixSafeFromIndex(text, c.position), c.safeSuffix) << c.position;
    }
    EXPECT_EQ(stringIndex(text, 2), 3u);
    EXPECT_EQ(stringIndex(text, 4), text.size());
    EXPECT_EQ(stringIndex(text, 5), std::nullopt);
    EXPECT_EQ(subscript(kDecomposedE + "!", 1), "!");

    EXPECT_EQ(subscript(text, HalfOpenRange{1, 3}), "!" + kGrinning);
    EXPECT_EQ(subscript(text, HalfOpenRange{2, 2}), "");
    EXPECT_EQ(subscript(text, HalfOpenRange{0, 4}), text);
    EXPECT_EQ(subscript(text, HalfOpenRange{0, 5}), std::nullopt);
    EXPECT_EQ(subscript(text, HalfOpenRange{3, 2}), std::nullopt);
    EXPECT_EQ(subscript(text, ClosedRange{1, 2}), "!" + kGrinning);
    EXPECT_EQ(subscript(text, ClosedRange{3, 3}), kDecomposedE);
    EXPECT_EQ(subscript(text, ClosedRange{0, 4}), std::nullopt);
    EXPECT_EQ(subscript(text, ClosedRange{-1, 0}), std::nullopt);
    constexpr long kMost = std::numeric_limits<long>::max(), kLeast = std::numeric_limits<long>::min();
    EXPECT_EQ(subscript(text, HalfOpenRange{kLeast, kMost}), std::nullopt);
    EXPECT_EQ(subscript(text, ClosedRange{kLeast, kMost}), std::nullopt);
    EXPECT_EQ(subscript(text, ClosedRange{0, kMost}), std::nullopt);
    EXPECT_EQ(suffixFromIndex(text, kMost), std::nullopt);
}

TEST(KqStrings, ShortensByCharacters) {
    struct Case {
        std::string text;
        long limit;
        bool replace;
        std::string result;
    };
    // Without replace the dots come on top of the limit, so limit 4 gives 7 characters. With
    // replace they count towards it: 4 - 3 leaves one letter, "a...". Limit 2 cannot hold three
    // dots and limit -1 is negative, so both return the text unchanged.
    const std::vector<Case> cases = {
        {"abcdef", 4, false, "abcd..."},
        {"abcdef", 4, true, "a..."},
        {"abcd", 4, false, "abcd"},
        {"abcd", 4, true, "abcd"},
        {kGrinning + kGrinning + kGrinning, 2, false, kGrinning + kGrinning + "..."},
        {"abcdef", 0, false, "..."},
        {"abcdef", 2, true, "abcdef"},
        {"abcdef", -1, false, "abcdef"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(prefixEllipsed(c.text, c.limit, c.replace), c.result) << c.text << " " << c.limit;
    EXPECT_EQ(truncate("abcdef", 3, "~"), "abc~");
    EXPECT_EQ(truncate("abc", 3, "~"), "abc");
    // One character is kept whole, all three bytes of it; a cut by bytes would have lost the
    // accent.
    EXPECT_EQ(truncate(kDecomposedE + kDecomposedE, 1, ""), kDecomposedE);
    EXPECT_EQ(truncate("abc", -2, "~"), "abc");
}

TEST(KqStrings, EditsTexts) {
    EXPECT_EQ(appendingNewLine("a"), "a\n");
    EXPECT_EQ(removing("a-b-c-", "-"), "abc");
    EXPECT_EQ(removing("abc", ""), "abc");
    EXPECT_EQ(removing("aaaa", "aa"), "");
    EXPECT_EQ(removing("Abc", "a"), "Abc");
    std::string text = "x.y.z";
    remove(text, ".");
    EXPECT_EQ(text, "xyz");

    // The last three bytes are U+3000, the ideographic space, so trimming covers Unicode
    // whitespace and not just ASCII. The space between "a" and "b" stays.
    EXPECT_EQ(trimmingWhitespacesAndNewlines(" \t\r\n a b \n\xE3\x80\x80"), "a b");
    text = "\n  kept  \n";
    trimWhitespacesAndNewlines(text);
    EXPECT_EQ(text, "kept");

    // Zero and negative amounts add nothing, and text leaves the loop as "a" for the call below.
    for (long amount : {0L, -3L}) {
        text = "a";
        appendSpaces(text, amount);
        EXPECT_EQ(text, "a");
    }
    appendSpaces(text, 2);
    EXPECT_EQ(text, "a  ");
}

// A count no text can hold is refused with a logged reason and leaves the text as it was.
TEST(KqStrings, RefusesToAppendMoreSpacesThanATextHolds) {
    orvex::test::LogCapture capture;
    for (long amount : {std::numeric_limits<long>::max(), (1L << 40), (1L << 30) + 1}) {
        std::string text = "a";
        appendSpaces(text, amount);
        EXPECT_EQ(text, "a") << amount;
        EXPECT_EQ(capture.countLog("appendSpaces refuses " + std::to_string(amount) +
                                   " spaces: a text holds at most 1073741824 bytes"),
                  1u)
            << amount;
    }
}

TEST(KqStrings, FoldsDiacriticsAndKeepsAlphanumerics) {
    orvex::test::UserLocale locale("fr_FR");
    EXPECT_EQ(removeDiacritics("caf" + kComposedE + " " + kDecomposedE + "l\xC3\xA8ve"), "cafe eleve");
    // D9 A1 is an Arabic-Indic digit and E4 B8 AD a Chinese character; both count as alphanumeric.
    // The decomposed "é" keeps its combining accent, while punctuation, spaces and the emoji are
    // dropped.
    EXPECT_EQ(alphanumericValue("a-b_c 1.2!" + kDecomposedE + "\xD9\xA1\xE4\xB8\xAD" + kGrinning),
              "abc12" + kDecomposedE + "\xD9\xA1\xE4\xB8\xAD");
    EXPECT_EQ(alphanumericValue("--"), "");
}

// Only marks that are diacritics go: the vowel signs of Indic and Thai scripts are letters' parts.
TEST(KqStrings, RemovesDiacriticsButKeepsVowelSigns) {
    orvex::test::UserLocale locale("en_US");
    struct Case {
        std::string text, folded;
    };
    const std::vector<Case> cases{
        {"caf\u00E9 na\u00EFve \u00C5ngstr\u00F6m", "cafe naive Angstrom"},
        {"\u0915\u0941\u091B", "\u0915\u0941\u091B"},                                // कुछ
        {"\u0939\u093F\u0928\u094D\u0926\u0940", "\u0939\u093F\u0928\u0926\u0940"},  // हिन्दी, the virama goes
        {"\u0E17\u0E35\u0E48", "\u0E17\u0E35"},        // ที่, the tone mark goes
        {"\u0E01\u0E34\u0E19", "\u0E01\u0E34\u0E19"},  // กิน
        {"\u0645\u064E\u0631\u062D\u0628\u0627", "\u0645\u0631\u062D\u0628\u0627"},  // the fatha goes
        {"\uD55C\uAD6D\uC5B4", "\uD55C\uAD6D\uC5B4"},
    };
    for (const auto& c : cases) EXPECT_EQ(removeDiacritics(c.text), c.folded) << c.text;
}

}  // namespace
