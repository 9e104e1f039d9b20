/*
 * Builds attributed texts with the shorthand functions and operators, then reads the attributes
 * back by character index to see which characters carry them. Some helpers return a new text and
 * leave their argument alone, others change the text passed in, and the tests check both sides of
 * that split. The last two cover the bold system font, with fonts present and, in a separate
 * process, without any.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "Kq/Classes/KqShorthands+AttributedText.h"
#include "appkit/NSFontManager.h"
#include "support/LogCapture.h"

using namespace kq;
using namespace appkit;
using foundation::NSMakeRange;
using foundation::NSRange;

namespace {

std::shared_ptr<NSColor> red() {
    return NSColor::colorWithRed(1, 0, 0, 1);
}
std::shared_ptr<NSColor> green() {
    return NSColor::colorWithRed(0, 1, 0, 1);
}

// Gives null where the character has no colour, which the tests use to show that an attribute did
// not spread. When run is passed, it receives the stretch of characters around index that share
// the colour.
std::shared_ptr<NSColor> colorAt(const NSAttributedString& text, std::size_t index, NSRange* run = nullptr) {
    return text.attribute(NSForegroundColorAttributeName, index, run).objectAs<NSColor>();
}

TEST(KqAttributedText, JoinsTextsEachWithItsOwnAttributes) {
    const NSAttributedString redText = attributedStringColored("ab", red());
    const NSAttributedString plain = attributed("cd");
    const NSMutableAttributedString joined = redText + plain;
    EXPECT_EQ(joined.string(), "abcd");
    NSRange run;
    EXPECT_TRUE(colorAt(joined, 0, &run)->isEqual(*red()));
    EXPECT_EQ(run, NSMakeRange(0, 2));
    // Index 2 is the first character of the uncoloured half: joining must not let the red run on.
    EXPECT_EQ(colorAt(joined, 2), nullptr);

    EXPECT_EQ(redText + std::string(), redText);
    // A plain string joins as text without attributes, so this equals the join with
    // attributed("cd") above and does not pick up the red beside it.
    EXPECT_EQ(redText + "cd", joined);
    const NSMutableAttributedString before = "cd" + redText;
    EXPECT_EQ(before.string(), "cdab");
    EXPECT_EQ(colorAt(before, 0), nullptr);
    EXPECT_TRUE(colorAt(before, 2)->isEqual(*red()));

    // In "xaby" only indexes 1 and 2 are red; the "y" appended after a red character stays
    // uncoloured.
    NSMutableAttributedString growing = mutableAttributed("x");
    growing += redText;
    growing += "y";
    EXPECT_EQ(growing.string(), "xaby");
    EXPECT_TRUE(colorAt(growing, 1)->isEqual(*red()));
    EXPECT_EQ(colorAt(growing, 3), nullptr);
}

TEST(KqAttributedText, AddsTheColourOnlyWhereNoneWasSet) {
    const NSMutableAttributedString halves = attributedStringColored("ab", red()) + "cd";
    const NSMutableAttributedString filled = addColorIfMissing(halves, green());
    EXPECT_TRUE(colorAt(filled, 1)->isEqual(*red()));
    EXPECT_TRUE(colorAt(filled, 2)->isEqual(*green()));
    EXPECT_TRUE(colorAt(filled, 3)->isEqual(*green()));
    // The filled text is a copy: the argument still has no colour on its second half.
    EXPECT_EQ(colorAt(halves, 2), nullptr);
    // An empty text has no character to look at and comes back empty.
    EXPECT_EQ(addColorIfMissing(attributed(""), green()).length(), 0u);

    NSMutableAttributedString several =
        attributedStringColored("ab", red()) + attributedStringColored("cd", green());
    // addColor overwrites in place and covers the whole text. The two runs, red and green, end as
    // one run of length 4, which the range check below would miss if only part were recoloured.
    addColor(several, red());
    NSRange run;
    EXPECT_TRUE(colorAt(several, 0, &run)->isEqual(*red()));
    EXPECT_EQ(run, NSMakeRange(0, 4));
}

TEST(KqAttributedText, AlignsACopyOrTheTextItself) {
    const NSAttributedString original = attributedString(
        "text", {{NSParagraphStyleAttributeName, std::make_shared<NSParagraphStyle>(NSTextAlignment::Left)}});
    // aligned works on a copy. The original has to read Left afterwards, so the style object it
    // holds must be replaced in the copy and not altered.
    const NSMutableAttributedString centred = aligned(original, NSTextAlignment::Center);
    auto styleOf = [](const NSAttributedString& text) {
        return text.attribute(NSParagraphStyleAttributeName, 0).objectAs<NSParagraphStyle>();
    };
    EXPECT_EQ(styleOf(centred)->alignment(), NSTextAlignment::Center);
    EXPECT_EQ(styleOf(original)->alignment(), NSTextAlignment::Left);

    // The mutable text starts out equal to the original, and align then changes that text itself.
    NSMutableAttributedString changed = mutableAttributedString(original);
    EXPECT_EQ(changed, original);
    align(changed, NSTextAlignment::Right);
    EXPECT_EQ(styleOf(changed)->alignment(), NSTextAlignment::Right);
}

TEST(KqAttributedText, SetsFontsAndAttributeDictionaries) {
    NSMutableAttributedString text(attributedStringColored("abc", red()));
    auto font = NSFont::fontWithName("DejaVu Sans", 13);
    addFont(text, font);
    // The dictionary is merged in: "Custom" is new, while green replaces the red from
    // construction. With the font that makes three attributes, not four.
    addAttributes(text, {{"Custom", 7}, {NSForegroundColorAttributeName, green()}});
    const NSAttributes attributes = text.attributesAtIndex(1);
    EXPECT_EQ(attributes.size(), 3u);
    // Compares pointers: the text hands back the very font object it was given.
    EXPECT_EQ(attributes.at(NSFontAttributeName).objectAs<NSFont>(), font);
    EXPECT_EQ(attributes.at("Custom"), foundation::Value(7));
    EXPECT_TRUE(colorAt(text, 0)->isEqual(*green()));

    // An empty dictionary adds nothing, so the result equals a plain text; the line below uses the
    // form taking one name and one value.
    EXPECT_EQ(attributedString("abc", NSAttributes{}), attributed("abc"));
    EXPECT_EQ(attributedString("abc", "Custom", 1).attributesAtIndex(0).size(), 1u);
}

TEST(KqAttributedText, SetsTheBoldSystemFont) {
    // Has to exist before the call, so that a line printed during it would show up in the final
    // check.
    orvex::test::LogCapture logs;
    const NSAttributedString bold = systemRegularBold("Title");
    auto font = bold.attribute(NSFontAttributeName, 0).objectAs<NSFont>();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->pointSize(), 13);
    // The mask leaves only the bold bit, because the font may have further traits.
    EXPECT_EQ(NSFontManager::sharedFontManager()->traitsOfFont(*font) & NSBoldFontMask,
              unsigned{NSBoldFontMask});
    EXPECT_TRUE(logs.outputLines().empty());
}

// On a system without fonts the line is printed and the text comes back without attributes. The
// check runs in a fresh process whose fontconfig reads a configuration that names no fonts.
TEST(KqAttributedText, WithoutFontsPrintsTheLineAndGivesPlainText) {
    // Falls back to /tmp when TMPDIR is unset or empty.
    const char* tmp = std::getenv("TMPDIR");
    std::string config = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvex-no-fonts-XXXXXX";
    // mkstemp writes the real name over the six X characters, so config has to be a mutable string
    // and holds the file's actual path from here on.
    const int fd = ::mkstemp(config.data());
    ASSERT_GE(fd, 0);
    const std::string empty = "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
    ASSERT_EQ(::write(fd, empty.data(), empty.size()), static_cast<ssize_t>(empty.size()));
    ::close(fd);
    // The old value is copied, since the pointer from getenv may stop being valid once setenv
    // runs. The optional keeps "not set" apart from "set to empty".
    const char* previous = std::getenv("FONTCONFIG_FILE");
    const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    ::setenv("FONTCONFIG_FILE", config.c_str(), 1);
    // This style starts the test program anew for the child instead of only forking, so no font
    // setup already loaded here is carried over. The variable is set beforehand because the child
    // inherits the environment.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Expectations checked in the child would not reach the parent's results, so it reports
    // through its exit code and two words on stderr. _Exit ends the child at once, without
    // destructors or exit handlers, hence the explicit flush before it.
    EXPECT_EXIT(
        {
            orvex::test::LogCapture logs;
            const NSAttributedString plain = systemRegularBold("Title");
            const bool printed =
                logs.outputLines() ==
                std::vector<std::string>{"Error creating systemRegularBold attributed string"};
            const bool noAttributes = plain.string() == "Title" && plain.attributesAtIndex(0).empty();
            std::fprintf(stderr, "%s %s\n", printed ? "printed" : "not-printed",
                         noAttributes ? "plain" : "attributed");
            std::fflush(stderr);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "printed plain");
    // Puts the variable back as it was, removing it if it had not been set, so that later tests
    // see the normal fonts.
    saved ? ::setenv("FONTCONFIG_FILE", saved->c_str(), 1) : ::unsetenv("FONTCONFIG_FILE");
    ::unlink(config.c_str());
}

}  // namespace
