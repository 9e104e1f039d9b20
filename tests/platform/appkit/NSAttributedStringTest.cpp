/*
 * Checks how attributed strings divide their text into runs, compare by value, hand out parts and
 * refuse bad ranges. The runs helper walks a string and returns the range of each run, so most
 * tests state the expected division as a list of location and length pairs. Positions are UTF-16
 * units throughout, while the literals are UTF-8. The tests share no state, and the one about bad
 * ranges also captures the log, because a refusal shows there and not as an error.
 */
#include <gtest/gtest.h>

#include "appkit/NSAttributedString.h"
#include "appkit/NSColor.h"
#include "appkit/NSFont.h"
#include "appkit/NSMutableAttributedString.h"
#include "appkit/NSParagraphStyle.h"
#include "support/LogCapture.h"

using namespace appkit;
using foundation::NSMakeRange;
using foundation::NSRange;
using foundation::Value;

namespace {

Value red() {
    return NSColor::colorWithRed(1, 0, 0, 1);
}
Value blue() {
    return NSColor::colorWithRed(0, 0, 1, 1);
}

// Collects the ranges in text order, since options of 0 mean a forward walk. Stretches without
// attributes are reported as well, so the ranges cover the whole string.
std::vector<NSRange> runs(const NSAttributedString& text) {
    std::vector<NSRange> ranges;
    text.enumerateAttributesInRange(
        NSMakeRange(0, text.length()), 0,
        [&](const NSAttributes&, NSRange range, bool*) { ranges.push_back(range); });
    return ranges;
}

TEST(NSAttributedStringTest, KeepsRunsOverUTF16UnitsAndMergesEqualNeighbours) {
    // The emoji is one character in four UTF-8 bytes but a surrogate pair in UTF-16, so the length
    // is 2 + 4 = 6. A range of three units covers the emoji and the letter a.
    NSMutableAttributedString text(
        "\xF0\x9F\x98\x80"
        "abcd");
    EXPECT_EQ(text.length(), 6u);
    text.addAttribute(NSForegroundColorAttributeName, red(), NSMakeRange(0, 3));
    EXPECT_EQ(runs(text), (std::vector<NSRange>{{0, 3}, {3, 3}}));
    // A different colour object of the same value continues the run.
    text.addAttribute(NSForegroundColorAttributeName, red(), NSMakeRange(3, 3));
    EXPECT_EQ(runs(text), (std::vector<NSRange>{{0, 6}}));
    // Blue lands in the middle of the single red run and splits it: red at 0 to 2, blue at 2 to 4,
    // red at 4 to 6. The two red pieces are not neighbours and stay apart.
    text.addAttribute(NSForegroundColorAttributeName, blue(), NSMakeRange(2, 2));
    EXPECT_EQ(runs(text), (std::vector<NSRange>{{0, 2}, {2, 2}, {4, 2}}));
    // Receives the range of the run around index 4, not just the one unit asked for.
    NSRange effective;
    EXPECT_EQ(
        text.attribute(NSForegroundColorAttributeName, 4, &effective).objectAs<NSColor>()->redComponent(), 1);
    EXPECT_EQ(effective, NSMakeRange(4, 2));
    text.removeAttribute(NSForegroundColorAttributeName, NSMakeRange(0, 6));
    // With the colour gone, the three pieces have equal, empty attributes and must join into one
    // run again.
    EXPECT_EQ(runs(text), (std::vector<NSRange>{{0, 6}}));
    EXPECT_TRUE(text.attributesAtIndex(0).empty());
    EXPECT_EQ(text.string(),
              "\xF0\x9F\x98\x80"
              "abcd");
}

TEST(NSAttributedStringTest, EqualWhenTextsAndAttributesAreEqualByValue) {
    NSAttributedString plain("abc");
    NSMutableAttributedString pieces("a");
    pieces.appendAttributedString(NSAttributedString("bc"));
    EXPECT_EQ(plain, pieces);
    // Appended text with the same attributes as the end of the string joins its last run, so how a
    // string was put together does not show.
    EXPECT_EQ(runs(pieces).size(), 1u);

    // The two sets hold separately made objects, and the fonts are asked for by family name in one
    // and by PostScript name in the other. Equality therefore has to look inside the values.
    const NSAttributes styled = {
        {NSFontAttributeName, NSFont::fontWithName("DejaVu Sans", 13)},
        {NSParagraphStyleAttributeName, std::make_shared<NSParagraphStyle>(NSTextAlignment::Center)}};
    const NSAttributes same = {
        {NSFontAttributeName, NSFont::fontWithName("DejaVuSans", 13)},
        {NSParagraphStyleAttributeName, std::make_shared<NSParagraphStyle>(NSTextAlignment::Center)}};
    EXPECT_EQ(NSAttributedString("abc", styled), NSAttributedString("abc", same));
    EXPECT_FALSE(NSAttributedString("abc", styled) == plain);
    EXPECT_FALSE(NSAttributedString("abd") == plain);
}

TEST(NSAttributedStringTest, EnumeratesPiecesWithinARangeAndCopiesParts) {
    NSMutableAttributedString text("abcdef");
    text.addAttribute(NSForegroundColorAttributeName, red(), NSMakeRange(2, 2));
    std::vector<NSRange> seen;
    // The runs are {0, 2}, {2, 2} and {4, 2}. Cut to units 1 to 5 and taken backwards they give
    // {4, 1}, {2, 2} and {1, 1}; the stop flag set on the second call keeps the last from being
    // visited.
    text.enumerateAttributesInRange(NSMakeRange(1, 4), NSAttributedStringEnumerationReverse,
                                    [&](const NSAttributes&, NSRange range, bool* stop) {
                                        seen.push_back(range);
                                        *stop = seen.size() == 2;
                                    });
    EXPECT_EQ(seen, (std::vector<NSRange>{{4, 1}, {2, 2}}));
    auto part = text.attributedSubstringFromRange(NSMakeRange(3, 2));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->string(), "de");
    // Ranges in the part count from its own start: the coloured d is at 0 and the plain e at 1.
    EXPECT_EQ(runs(*part), (std::vector<NSRange>{{0, 1}, {1, 1}}));
    // The source is also the string being changed, so the append must not read text it has already
    // added.
    text.appendAttributedString(text);
    EXPECT_EQ(text.string(), "abcdefabcdef");
}

TEST(NSAttributedStringTest, RefusesRangesPastTheEndWithALoggedLine) {
    orvex::test::LogCapture logs;
    NSMutableAttributedString text("abc");
    // The range would end at 2 + 5 = 7, past length 3. It is refused whole: the last letter is not
    // coloured, as the comparison below shows.
    text.addAttribute(NSForegroundColorAttributeName, red(), NSMakeRange(2, 5));
    text.addAttribute(NSForegroundColorAttributeName, red(), NSMakeRange(foundation::NSNotFound, 1));
    EXPECT_EQ(text, NSAttributedString("abc"));
    // An empty range is still refused when it starts past the end, here at 4 in a string of length
    // 3.
    EXPECT_EQ(text.attributedSubstringFromRange(NSMakeRange(4, 0)), nullptr);
    // One line for each refusal: two from addAttribute and one from the substring.
    EXPECT_EQ(logs.logLines().size(), 3u);
    EXPECT_EQ(logs.countLog("addAttribute: range {2, 5} out of bounds; string length 3"), 1u);
    EXPECT_TRUE(text.attributesAtIndex(10).empty());
}

}  // namespace
