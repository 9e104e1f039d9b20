/*
 * Checks the CSV helpers against tables of inputs and exact outputs, including empty texts, lone
 * quotes and doubled quotes. One test joins a header row with ready-made lines, one quotes and
 * unquotes single fields, and one trims characters from both ends of a text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kq/Classes/CSV.h"
#include "Kq/Classes/KqShorthands+CSV.h"

using namespace kq;

namespace {

TEST(KqCSV, BuildsTheQuotedHeaderRowAndTheLinesUnchanged) {
    struct Case {
        std::vector<std::string> headers, lines;
        std::string csv;
    };
    // Headers are quoted here but lines are taken as they come. The header row ends in a newline
    // even with no headers, and no newline follows the last line, so two empty lines after "a,b"
    // add just one more newline.
    const std::vector<Case> cases = {
        {{"a", "b"}, {"1,2", "3,4"}, "\"a\",\"b\"\n1,2\n3,4"},
        {{}, {}, "\n"},
        {{}, {"only"}, "\nonly"},
        {{"say \"hi\"", ""}, {"\"x\",y"}, "\"say \"\"hi\"\"\",\"\"\n\"x\",y"},
        {{"a,b"}, {"", ""}, "\"a,b\"\n\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(CSV::buildCSV(c.headers, c.lines), c.csv) << c.csv;
    EXPECT_EQ(newLine(), "\n");
}

TEST(KqCSV, QuotesAndUnquotesFields) {
    struct Case {
        std::string text, escaped, unquoted, withoutQuotes;
    };
    // A lone quote at one end stays under csvUnquoted but goes under removingCSVQuotes. In the
    // last case the combining accent (bytes CC 81) joins the opening quote into one character, so
    // csvUnquoted finds no plain quote there and changes nothing.
    const std::vector<Case> cases = {
        {"", "\"\"", "", ""},
        {"plain", "\"plain\"", "plain", "plain"},
        {"\"quoted\"", "\"\"\"quoted\"\"\"", "quoted", "quoted"},
        {"\"open", "\"\"\"open\"", "\"open", "open"},
        {"\"", "\"\"\"\"", "", ""},
        {"\"\"", "\"\"\"\"\"\"", "", ""},
        {"\"\"\"a\"\"b\"", "\"\"\"\"\"\"\"a\"\"\"\"b\"\"\"", "\"\"a\"\"b", "a\"\"b"},
        {"\"x\xCC\x81\"", "\"\"\"x\xCC\x81\"\"\"", "x\xCC\x81", "x\xCC\x81"},
        {"\"\xCC\x81x\"", "\"\"\"\xCC\x81x\"\"\"", "\"\xCC\x81x\"", "\xCC\x81x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(csvEscaped(c.text), c.escaped) << c.text;
        EXPECT_EQ(csvString(c.text), c.escaped) << c.text;
        EXPECT_EQ(csvUnquoted(c.text), c.unquoted) << c.text;
        EXPECT_EQ(removingCSVQuotes(c.text), c.withoutQuotes) << c.text;
    }
}

TEST(KqCSV, TrimsTheCharactersOfAText) {
    EXPECT_EQ(trimmingCharacter("--==a-b==--", "=-"), "a-b");
    EXPECT_EQ(trimmingCharacter("  a  ", ""), "  a  ");
    // The literal is split because a hex escape takes in every hex digit after it: written
    // together, the letter a would become part of \xA9.
    EXPECT_EQ(trimmingCharacter("\xC3\xA9"
                                "a\xC3\xA9",
                                "\xC3\xA9"),
              "a");
    EXPECT_EQ(trimmingCharacter("xxx", "x"), "");
}

}  // namespace
