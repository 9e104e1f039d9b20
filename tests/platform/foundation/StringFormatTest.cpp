/*
 * Runs printf-style formats through stringWithFormat and compares the whole text, first without a
 * locale, then with one passed in, and last through localizedStringWithFormat, which picks up the
 * user's locale. A refused format comes back as nullopt rather than as partial text, and the
 * refusal test also counts the log lines. Table rows carry the format, its arguments and the
 * expected text.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "foundation/NSLocale.h"
#include "foundation/StringFormat.h"
#include "support/LogCapture.h"
#include "support/UserLocale.h"

using namespace foundation;

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A null text means that the format must be refused, which keeps refusal apart from an expected
// empty text.
struct Case {
    const char* format;
    FormatArguments arguments;
    const char* text;
};

}  // namespace

TEST(StringFormatTest, WritesEachSpecifierAsTheCLocaleDoes) {
    // Lengths cut the value: 70000 as %hd is 70000 - 65536 = 4464. Halves round to even, so 2.5
    // gives 2 and 3.5 gives 4. Width counts characters, so the two-byte é in %5@ gets four spaces.
    // A star takes its number from the arguments before the value: 4, 1 prints 1 in four columns.
    // Arguments left over are ignored.
    const Case cases[] = {
        {"%d", {5'000'000'000LL}, "705032704"},  // the low 32 bits, read as signed
        {"%d", {-1LL}, "-1"},
        {"%ld", {5'000'000'000LL}, "5000000000"},
        {"%lld|%i", {-42, 7}, "-42|7"},
        {"%u", {-1}, "4294967295"},
        {"%lu", {-1}, "18446744073709551615"},
        {"%hd", {70000}, "4464"},
        {"%x %#X %o", {255, 255, 8}, "ff 0XFF 10"},
        {"%03d|%03d|%03d|%0d", {7, -5, 12345, 42}, "007|-05|12345|42"},
        {"%-4d|%4d|%+d", {7, 7, 7}, "7   |   7|+7"},
        {"%f|%.2f|%.0f|%.0f", {3.14159, 3.14159, 2.5, 3.5}, "3.141590|3.14|2|4"},
        {"%e|%g|%g", {1234.5, 0.0001, 1e20}, "1.234500e+03|0.0001|1e+20"},
        {"%08.2f|%8.2f", {-3.14159, 3.14159}, "-0003.14|    3.14"},
        {"%f|%5f", {kInfinity, -kInfinity}, "inf| -inf"},
        {"%@ and %s", {std::string("café"), "x"}, "café and x"},
        {"%@", {Value(3)}, "3"},
        {"%.3@|%5@|%-5@|", {"abcdef", "é", "é"}, "abc|    é|é    |"},
        {"100%% %@", {"sure"}, "100% sure"},
        {"%2$@ %1$@ %2$@", {"a", "b"}, "b a b"},
        {"%1$*2$d|%*d|", {7}, nullptr},  // positions and order mixed
        {"%*d|%-*d|%.*f", {4, 1, 3, 2, 1, 2.0}, "   1|2  |2.0"},
        {"no specifiers", {1, 2}, "no specifiers"},
    };
    for (const auto& c : cases) {
        auto text = stringWithFormat(c.format, c.arguments);
        if (c.text) {
            EXPECT_EQ(text, std::optional<std::string>(c.text)) << c.format;
        } else {
            EXPECT_EQ(text, std::nullopt) << c.format;
        }
    }
}

TEST(StringFormatTest, RefusesASpecifierWhoseArgumentIsMissingOrOfAnotherType) {
    orvex::test::LogCapture log;
    const Case refused[] = {
        {"%@ %@", {"one"}, nullptr},     {"%d", {"text"}, nullptr},     {"%f", {3}, nullptr},
        {"%s", {2.5}, nullptr},          {"%@", {1}, nullptr},          {"%3$@", {"a", "b"}, nullptr},
        {"%0$@", {"a"}, nullptr},        {"%n", {1}, nullptr},          {"%ls", {"a"}, nullptr},
        {"%Ld", {1}, nullptr},           {"%", {1}, nullptr},           {"%99999d", {1}, nullptr},
        {"%.*f", {99999, 1.0}, nullptr}, {"%*d", {"wide", 1}, nullptr},
    };
    for (const auto& c : refused)
        EXPECT_EQ(stringWithFormat(c.format, c.arguments), std::nullopt) << c.format;
    // One line is logged for each refusal, so the capture has to exist before the first call.
    EXPECT_EQ(log.logLines().size(), std::size(refused));
    // In "%@ %@" the second specifier starts at offset 3 and finds no argument. Comparing rfind
    // from position 0 with 0 tests for a prefix, leaving the rest of the line open.
    EXPECT_EQ(log.logLines().front().rfind("Refused format at offset 3: missing argument", 0), 0u);
}

TEST(StringFormatTest, TakesTheSeparatorsFromTheLocale) {
    // In the French case U+202F takes three bytes, so the number is 13 bytes but 9 characters
    // long, and a width of 10 adds one space.
    const NSLocale german("de_DE"), english("en_US"), french("fr_FR");
    // The decimal separator follows the locale without a flag, but grouping needs the ' flag, so
    // 1234567 stays in one piece here.
    EXPECT_EQ(stringWithFormat("%.2f|%e|%d", {3.14159, 1.5, 1234567}, german), "3,14|1,500000e+00|1234567");
    EXPECT_EQ(stringWithFormat("%'d|%'.1f|%'d", {1234567, -1234.25, 12}, german), "1.234.567|-1.234,2|12");
    EXPECT_EQ(stringWithFormat("%'d|%.2f", {1234567, 0.5}, english), "1,234,567|0.50");
    // A separator of more than one byte still pads by characters.
    EXPECT_EQ(stringWithFormat("%'10d|", {1234567}, french), " 1\u202F234\u202F567|");
    // Without a locale the ' flag groups nothing.
    EXPECT_EQ(stringWithFormat("%'d", {1234567}), "1234567");
    EXPECT_EQ(stringWithFormat("%f", {kInfinity}, german), "inf");
}

TEST(StringFormatTest, UsesTheUsersLocaleWhenAskedTo) {
    // The object must outlive the call below, which is given no locale of its own. 2.25 is an
    // exact half at one decimal and rounds to the even 2.
    orvex::test::UserLocale locale("de_DE");
    EXPECT_EQ(localizedStringWithFormat("%.1f", {2.25}), "2,2");
}
