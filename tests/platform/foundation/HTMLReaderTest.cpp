/*
 * Feeds markup to HTMLReader::plainText as bytes and compares the text it lays out. The table of
 * cases goes through dataUsingEncoding first, so it covers UTF-16 behind a mark; the byte-order
 * test passes raw bytes to check how the encoding is found and when decoding fails. The last test
 * checks the encoding conversions on their own, in both directions.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/HTMLReader.h"
#include "foundation/NSStringEncoding.h"

using foundation::HTMLReader;
using foundation::NSUnicodeStringEncoding;

namespace {

// As the plug-in hands its texts over: UTF-16 behind a byte-order mark.
std::optional<std::string> plainTextOf(const std::string& html) {
    auto data = foundation::dataUsingEncoding(html, NSUnicodeStringEncoding);
    EXPECT_TRUE(data.has_value());
    // A failed conversion is reported above and then given back as nullopt, so an empty optional
    // is not dereferenced.
    return data ? HTMLReader::plainText(*data) : std::nullopt;
}

TEST(HTMLReader, GivesThePlainTextOfMarkup) {
    struct Case {
        const char* html;
        const char* text;
    };
    // Nested blocks that end together give one newline, not one each: the two divs yield
    // "nested\n". A block also breaks the line before it when text precedes it, as in
    // "Before\ninside\nafter". A list item is a tab, its marker, a tab and the text, with the
    // number counted per item in an ordered list; table cells are joined by a tab and each row
    // ends in a newline.
    const Case cases[] = {
        {"", ""},
        {"Plain words", "Plain words"},
        {"Hello <b>bold</b> and <a href=\"https://x.example.invalid/\">a link</a>", "Hello bold and a link"},
        {"  spaced \n\t out  ", "spaced out"},
        {"&amp; &lt;tag&gt; &eacute;&#233;&#x1F600; &nbsp;|", "& <tag> \u00e9\u00e9\U0001F600 \u00a0|"},
        {"&unknown; stays", "&unknown; stays"},
        {"<p>One</p><p>Two</p>", "One\nTwo\n"},
        {"Before<p>inside</p>after", "Before\ninside\nafter"},
        {"<div><div>nested</div></div>", "nested\n"},
        {"<h2>Head</h2>Body", "Head\nBody"},
        {"line<br>break<br/>twice", "line\nbreak\ntwice"},
        {"<ul><li>one</li><li>two</li></ul>", "\t\u2022\tone\n\t\u2022\ttwo\n"},
        {"<ol><li>first<li>second</ol>", "\t1.\tfirst\n\t2.\tsecond\n"},
        {"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>", "a\tb\nc\n"},
        {"<pre>  keep\n  this</pre>", "  keep\n  this\n"},
        {"<script>alert(1)</script>shown<style>p{color:red}</style>", "shown"},
        {"<html><head><title>Tab title</title></head><body><p>Page</p></body></html>", "Page\n"},
        {"unclosed <b>bold <i>italic", "unclosed bold italic"},
        {"<img src=\"x.png\" alt=\"a picture\">caption", "caption"},
        {"<meta charset=\"iso-8859-1\">caf\u00e9", "caf\u00e9"},  // the text's own encoding wins
        {"<p>The vote was <b>7&ndash;2</b>.</p>", "The vote was 7\u20132.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(plainTextOf(c.html), c.text);
    }
}

TEST(HTMLReader, ReadsEveryByteOrderAndRefusesBytesItCannotDecode) {
    EXPECT_EQ(HTMLReader::plainText({'<', 'b', '>', 'x', '<', '/', 'b', '>'}), "x");
    EXPECT_EQ(HTMLReader::plainText({0xEF, 0xBB, 0xBF, 'x'}), "x");
    // The mark sets the byte order and is not part of the text: after FE FF the letter x is 00 78,
    // after FF FE it is 78 00.
    EXPECT_EQ(HTMLReader::plainText({0xFE, 0xFF, 0x00, 'x', 0x00, '!'}), "x!");
    EXPECT_EQ(HTMLReader::plainText({0xFF, 0xFE, 'x', 0x00}), "x");

    EXPECT_EQ(HTMLReader::plainText({0xFF, 0xFE, 'x'}), std::nullopt);                    // odd length
    // In little-endian order 00 D8 is the unit D800, a high surrogate, and the x after it is no
    // low surrogate to complete the pair.
    EXPECT_EQ(HTMLReader::plainText({0xFF, 0xFE, 0x00, 0xD8, 'x', 0x00}), std::nullopt);  // lone surrogate
    EXPECT_EQ(HTMLReader::plainText({'a', 0xC3, 0x28}), std::nullopt);                    // broken UTF-8
}

TEST(HTMLReader, SurvivesDeepNestingAndLongTexts) {
    std::string deep;
    // Leaves 400,000 elements open inside one another, so a walk that recursed once per level
    // could exhaust the stack.
    for (int i = 0; i < 200000; ++i) deep += "<div><span>";
    deep += "bottom";
    auto text = plainTextOf(deep);
    ASSERT_TRUE(text.has_value());
    EXPECT_NE(text->find("bottom"), std::string::npos);

    std::string words;
    for (int i = 0; i < 100000; ++i) words += "word ";
    EXPECT_EQ(plainTextOf("<p>" + words + "</p>")->size(),
              words.size());  // one space dropped, one newline added
}

TEST(NSStringEncoding, ConvertsBetweenUTF8AndUTF16) {
    const std::string text = "A\u00e9\u20ac\U0001F3B5";
    auto unicode = foundation::dataUsingEncoding(text, NSUnicodeStringEncoding);
    ASSERT_TRUE(unicode.has_value());
    EXPECT_EQ(unicode->size(), 2u + 2 * 5);  // mark, three units, one surrogate pair
    EXPECT_EQ(foundation::stringWithData(unicode->data(), unicode->size(), NSUnicodeStringEncoding), text);

    auto bigEndian = foundation::dataUsingEncoding("A", foundation::NSUTF16BigEndianStringEncoding);
    // An encoding that names its byte order writes no mark, so "A" is two bytes here, not four.
    EXPECT_EQ(*bigEndian, (std::vector<std::uint8_t>{0x00, 'A'}));
    EXPECT_EQ(foundation::stringWithData(bigEndian->data(), 2, NSUnicodeStringEncoding),
              "A");  // no mark: big-endian

    // C0 AF spells "/" in two bytes where one is enough, which UTF-8 forbids.
    EXPECT_EQ(foundation::dataUsingEncoding("\xC0\xAF", NSUnicodeStringEncoding), std::nullopt);  // overlong
    // ED A0 80 would be U+D800. It must be refused even when the target is UTF-8 as well, so the
    // input is checked and not just passed through.
    EXPECT_EQ(foundation::dataUsingEncoding("\xED\xA0\x80", foundation::NSUTF8StringEncoding),
              std::nullopt);  // surrogate
}

}  // namespace
