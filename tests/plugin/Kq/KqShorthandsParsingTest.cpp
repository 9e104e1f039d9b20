/*
 * Feeds text to the parsing shorthands and checks both what they accept and what they refuse.
 * Integers and doubles follow fixed rules, while decimal and number values follow the user's
 * locale, which the tests set before the call. Refusal is an empty optional or a nil value, except
 * in the emoji decoder, which hands its input back. The scanner test differs from the others in
 * that its steps share one scanner, and each starts where the last one stopped.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Kq/Classes/KqShorthands+Parsing.h"
#include "support/UserLocale.h"

using namespace kq;

namespace {

TEST(KqParsing, ReadsIntegersAsTheStandardLibraryDoes) {
    struct Case {
        std::string text;
        std::optional<std::int64_t> signedValue;
        std::optional<std::uint64_t> unsignedValue;
    };
    // The whole text must be ASCII digits after at most one sign, so spaces, a decimal point or a
    // second sign refuse it. Out of range means refused, not clamped: 9223372036854775808 is one
    // too many for the signed type but fits the unsigned one, and 18446744073709551616 fits
    // neither. Minus zero is accepted even as unsigned, since its value is 0.
    const std::vector<Case> cases = {
        {"42", 42, 42},
        {"+7", 7, 7},
        {"-7", -7, std::nullopt},
        {"-0", 0, 0},
        {"007", 7, 7},
        {"", std::nullopt, std::nullopt},
        {"+", std::nullopt, std::nullopt},
        {" 1", std::nullopt, std::nullopt},
        {"1 2", std::nullopt, std::nullopt},
        {"1 ", std::nullopt, std::nullopt},
        {"1.0", std::nullopt, std::nullopt},
        {"+-1", std::nullopt, std::nullopt},
        {"\xD9\xA1", std::nullopt, std::nullopt},
        {"9223372036854775807", INT64_MAX, 9223372036854775807ULL},
        {"-9223372036854775808", INT64_MIN, std::nullopt},
        {"9223372036854775808", std::nullopt, 9223372036854775808ULL},
        {"18446744073709551616", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(intValue(c.text), c.signedValue) << c.text;
        EXPECT_EQ(uIntValue(c.text), c.unsignedValue) << c.text;
    }
}

TEST(KqParsing, ReadsDoublesInTheCLocaleWhateverTheUsersLocale) {
    // German writes the decimal separator as a comma, so reading 2.5 and refusing 1,5 shows that
    // this locale is not consulted.
    orvex::test::UserLocale locale("de_DE");
    struct Case {
        std::string text;
        std::optional<double> value;
    };
    // Overflow is treated differently from integers: 1e400 is accepted and becomes infinity.
    const std::vector<Case> cases = {
        {"1e3", 1000},         {"2.5", 2.5},         {"-0.25", -0.25},     {"+1.5", 1.5},
        {"1,5", std::nullopt}, {" 1", std::nullopt}, {"1 ", std::nullopt}, {"", std::nullopt},
        {"abc", std::nullopt}, {"1e400", HUGE_VAL},
    };
    for (const auto& c : cases) EXPECT_EQ(doubleValue(c.text), c.value) << c.text;
    EXPECT_TRUE(std::isnan(*doubleValue("nan")));
    EXPECT_TRUE(std::isinf(*doubleValue("-inf")));
    // The length is passed because the text contains a zero byte, and the literal is split so that
    // the 2 isn't read as part of the octal escape. A parser that stops at the zero byte would
    // wrongly accept this as 1.
    EXPECT_EQ(doubleValue(std::string("1\0"
                                      "2",
                                      3)),
              std::nullopt);
}

TEST(KqParsing, ReadsNumbersWithTheUsersDecimalFormat) {
    struct Case {
        const char* locale;
        std::string text;
        std::optional<std::string> decimal;
    };
    // The point in 1,234.5 and the comma in 1.234,5 both lead to 1234.5. The 20-digit case must
    // keep every digit, which a double could not. Text with a valid start, such as 12abc, is
    // refused as a whole.
    const std::vector<Case> cases = {
        {"en_US", "1,234.5", "1234.5"},   {"en_US", "-42", "-42"},
        {"en_US", "0.1", "0.1"},          {"en_US", "12345678901234567890.25", "12345678901234567890.25"},
        {"de_DE", "1.234,5", "1234.5"},   {"de_DE", "2,5", "2.5"},
        {"en_US", "", std::nullopt},      {"en_US", "abc", std::nullopt},
        {"en_US", "12abc", std::nullopt}, {"en_US", "1 2", std::nullopt},
    };
    for (const auto& c : cases) {
        // The locale has to be set before the parse and lasts for one pass of the loop.
        orvex::test::UserLocale locale(c.locale);
        auto decimal = decimalValue(c.text);
        EXPECT_EQ(decimal ? std::optional(decimal->stringValue()) : std::nullopt, c.decimal)
            << c.locale << " " << c.text;
        // Both functions must agree on which texts they refuse.
        EXPECT_EQ(numberValue(c.text).isNil(), !c.decimal) << c.text;
    }
    orvex::test::UserLocale locale("en_US");
    // Whole numbers come back as integers and fractions as doubles, so callers may rely on the
    // kind as well as the value.
    EXPECT_EQ(numberValue("1,234").kind(), foundation::Value::Kind::Integer);
    EXPECT_EQ(numberValue("1,234"), foundation::Value(1234));
    EXPECT_EQ(numberValue("2.5").kind(), foundation::Value::Kind::Double);
    EXPECT_EQ(numberValue("2.5"), foundation::Value(2.5));
}

TEST(KqParsing, GivesASCIICodesPerCharacter) {
    using Codes = std::vector<std::optional<std::uint8_t>>;
    EXPECT_EQ(asciiDecimalCode(""), Codes{});
    EXPECT_EQ(asciiDecimalCode("A z"), (Codes{65, 32, 122}));
    // Codes are given per visible character, not per byte. The e with its combining accent is one
    // character without an ASCII code, and the carriage return and line feed together count as one
    // character with code 10. The literal is split because the a would otherwise extend the hex
    // escape.
    EXPECT_EQ(asciiDecimalCode("e\xCC\x81"
                               "a\r\n"),
              (Codes{std::nullopt, 97, 10}));
}

TEST(KqParsing, ReadsJSONObjectsOnly) {
    auto one = dictionary("{\"a\": 1}");
    ASSERT_TRUE(one);
    EXPECT_EQ(one->size(), 1u);
    EXPECT_EQ(one->at("a"), foundation::Value(1));
    // Valid JSON whose top level is an array or a string is refused just like broken text.
    EXPECT_EQ(dictionary("[1, 2]"), std::nullopt);
    EXPECT_EQ(dictionary("\"text\""), std::nullopt);
    EXPECT_EQ(dictionary("{broken"), std::nullopt);
    EXPECT_EQ(dictionary(""), std::nullopt);
}

TEST(KqParsing, EscapesEmojiAndReadsThemBack) {
    struct Case {
        std::string text, escaped;
    };
    // Escapes are UTF-16 units in lowercase hex, so the emoji beyond the 16-bit range takes a
    // surrogate pair and the accented letter takes one unit. Each row is checked in both
    // directions.
    const std::vector<Case> cases = {
        {"", ""},
        {"plain", "plain"},
        {"hi \xF0\x9F\x98\x80", "hi \\ud83d\\ude00"},
        {"caf\xC3\xA9", "caf\\u00e9"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encodeEmoji(c.text), c.escaped) << c.text;
        EXPECT_EQ(decodeEmoji(c.escaped), c.text) << c.escaped;
    }
    // Encoding ends at the first zero byte, so the b after it is lost.
    EXPECT_EQ(encodeEmoji(std::string("a\0b", 3)), "a");
    // Characters outside ASCII do not decode, and neither does a stray escape: the text comes back.
    EXPECT_EQ(decodeEmoji("caf\xC3\xA9 \\ud83d\\ude00"), "caf\xC3\xA9 \\ud83d\\ude00");
    EXPECT_EQ(decodeEmoji("a\\qb"), "a\\qb");
}

TEST(KqParsing, ScansPastTheNextOccurrence) {
    foundation::NSScanner scanner("name: Value, NAME: other");
    // The scanner stops right after the match. The text read next is Value without its leading
    // space, as the scanner skips whitespace.
    scanAfter(scanner, "name:");
    std::string rest;
    scanner.scanUpToString(",", &rest);
    EXPECT_EQ(rest, "Value");
    // Matching ignores case: NAME: takes up positions 13 to 17, so the scan ends at 18.
    scanAfter(scanner, "name:");
    EXPECT_EQ(scanner.scanLocation(), 18u);
    // When nothing matches, the scanner is not put back but runs to the end, position 24.
    scanAfter(scanner, "missing");
    EXPECT_TRUE(scanner.isAtEnd());
    EXPECT_EQ(scanner.scanLocation(), 24u);

    foundation::NSScanner atStart("abc");
    // With the match at the current position there is nothing to skip before it, and it must still
    // be passed.
    scanAfter(atStart, "a");
    EXPECT_EQ(atStart.scanLocation(), 1u);
}

}  // namespace
