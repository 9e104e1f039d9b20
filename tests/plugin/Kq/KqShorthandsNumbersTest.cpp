/*
 * Pins the exact text that the number shorthands write for doubles, decimals and 64-bit integers.
 * The fixture puts an en_US user locale in place for the tests, and one test lays de_DE over it in
 * an inner block to show which members follow the locale and which also group digits. Two families
 * behave differently under the same inputs: printf-style members write plain digits, while
 * formatter-style members group thousands and can drop trailing zeros. Most tests compare a call
 * with a literal string, so any change of rounding, grouping, sign or suffix shows up here.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "Kq/Classes/KqShorthands.h"
#include "support/LogCapture.h"
#include "support/UserLocale.h"

using foundation::NSDecimal;

namespace {

class KqNumbersTest : public ::testing::Test {
protected:
    // Set before the test body runs and kept until it ends: the commas, points and dollar signs
    // expected below depend on it.
    orvex::test::UserLocale locale_{"en_US"};
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The text must be a number, since the result is dereferenced unchecked. Going through text keeps
// the digits exact, with no binary double in between.
NSDecimal decimal(const char* text) {
    return *NSDecimal::fromString(text);
}

}  // namespace

TEST_F(KqNumbersTest, ShowsDecimalsOnlyWhereTheValueHasThem) {
    // Whether decimals appear is decided after rounding: 2.001 at two decimals leaves "2" and
    // 0.999 becomes "1". Whole results are grouped ("1,234") but those with decimals are not
    // ("1234.50"). Ties go to the even digit, so 2.5 gives "2" and 3.5 gives "4".
    const struct {
        double value;
        std::int64_t decimals;
        const char* text;
    } cases[] = {
        {3.0, 2, "3"},           {1234.0, 2, "1,234"},   {2.001, 2, "2"}, {0.999, 2, "1"},
        {3.14159, 2, "3.14"},    {1234.5, 2, "1234.50"}, {2.5, 0, "2"},   {3.5, 0, "4"},
        {-1234.5, 1, "-1234.5"}, {kNaN, 2, "NaN"},
    };
    for (const auto& c : cases) EXPECT_EQ(kq::format(c.value, c.decimals), c.text) << c.value;
    // Unlike the double overload above, this member groups the thousands with decimals as well as
    // without.
    EXPECT_EQ(kq::CGFloatMembers::format(1234.5, 2), "1,234.50");
    EXPECT_EQ(kq::CGFloatMembers::format(1234.0, 2), "1,234");
    EXPECT_EQ(kq::format(decimal("1234.5"), 2), "1,234.50");
    EXPECT_EQ(kq::format(decimal("0.125"), 2), "0.12");  // half to even, from the decimal digits
    EXPECT_EQ(kq::format(decimal("7"), 3), "7");
}

TEST_F(KqNumbersTest, WritesShortFormsWithSuffixes) {
    const struct {
        double value;
        std::uint64_t decimals;
        // Writes exactly the decimals asked for, without grouping: 1'000'000'000 at one decimal
        // gives "1.0B".
        const char* fixed;
        // Takes the count as a maximum, drops trailing zeros and groups: the same value gives
        // "1B", and 1.5 trillion gives "1,500B" because B is the largest suffix used here.
        const char* upTo;
    } cases[] = {
        {1500, 1, "1.5K", "1.5K"},
        {999.99, 1, "1000.0", "1,000"},  // below the threshold before rounding
        {2'500'000, 1, "2.5M", "2.5M"},
        {1'000'000'000, 1, "1.0B", "1B"},
        {-5000, 1, "-5000.0", "-5K"},  // the fixed form compares the signed value
        {-2'500'000, 1, "-2500000.0", "-2.5M"},
        {1234, 1, "1.2K", "1.2K"},
        {1000, 1, "1.0K", "1K"},
        {999, 1, "999.0", "999"},
        {1'500'000'000'000, 0, "1500B", "1,500B"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kq::suffixedDecimals(c.value, c.decimals), c.fixed) << c.value;
        EXPECT_EQ(kq::suffixedMaxDecimals(c.value, c.decimals), c.upTo) << c.value;
    }
    // With no count given the scaled value is rounded to a whole number: 2.6 becomes 3.
    EXPECT_EQ(kq::suffixed(2600.0), "3K");
    // The largest unsigned count must not wrap to a negative one on its way to the formatter; as a
    // maximum it adds no digits.
    EXPECT_EQ(kq::suffixedMaxDecimals(1500.0, std::numeric_limits<std::uint64_t>::max()), "1.5K");
}

TEST_F(KqNumbersTest, WritesIntegersPrintfStyle) {
    EXPECT_EQ(kq::format(std::int64_t{7}, 3), "007");
    // The sign takes one place of the width: three places for -5 are the minus, one zero and the
    // digit.
    EXPECT_EQ(kq::format(std::int64_t{-5}, 3), "-05");
    // The count is a minimum width, so a longer number is never cut.
    EXPECT_EQ(kq::format(std::int64_t{12345}, 3), "12345");
    EXPECT_EQ(kq::format(std::int64_t{42}, 0), "42");
    // Only the low 32 bits are written: 5,000,000,000 - 4,294,967,296 = 705,032,704. The LongInt
    // member below keeps all 64.
    EXPECT_EQ(kq::format(std::int64_t{5'000'000'000}, 2), "705032704");
    EXPECT_EQ(kq::formatLocale(std::int64_t{5'000'000'000}), "705032704");
    EXPECT_EQ(kq::formatLocaleLongInt(std::int64_t{5'000'000'000}), "5000000000");
    EXPECT_EQ(kq::formatLocale(std::int64_t{1234567}), "1234567");  // no grouping
    // The lowest value has no positive counterpart in 64 bits, so code that negated it before
    // writing the digits would overflow.
    EXPECT_EQ(kq::stringValue(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
}

TEST_F(KqNumbersTest, WritesDoublesWithTheLocalesDecimalSeparator) {
    EXPECT_EQ(kq::formatLocale(3.14159, 2), "3.14");
    // Without a count, printf's default of six decimals applies.
    EXPECT_EQ(kq::formatLocale(1234.5), "1234.500000");
    EXPECT_EQ(kq::formatWithFixedDecimals(2.675, 2), "2.67");  // as printf rounds the binary value
    EXPECT_EQ(kq::formatLocale(1.0, -1), "");                  // no usable format
    {
        // Covers only the calls in this block. The printf-style members take the comma but still
        // do not group, while the currency member below also groups with a point.
        orvex::test::UserLocale german("de_DE");
        EXPECT_EQ(kq::formatLocale(3.14159, 2), "3,14");
        EXPECT_EQ(kq::formatLocale(1234567.5, 1), "1234567,5");
        EXPECT_EQ(kq::format(1234.5, 2), "1234,50");
        // The second argument is the maximum and the third the minimum of decimals, so 1234.5 with
        // 2 and 0 shows one.
        EXPECT_EQ(kq::formatCurrency(1234.5, 2, 0), "1.234,5");
    }
    // A whole double keeps its ".0", which sets this text apart from the display forms above.
    EXPECT_EQ(kq::stringValue(3.0), "3.0");
    EXPECT_EQ(kq::stringValue(0.1), "0.1");
    EXPECT_EQ(kq::stringValue(-kInfinity), "-inf");
}

// The printf-style members write at most 10,000 digits or decimals; a larger count gives the empty
// text with a line that says which member refused which count, never silently.
TEST_F(KqNumbersTest, CountsBeyondTheLargestWrittenAreRefusedWithALoggedReason) {
    // Each name is the text the log line must contain. The values are picked to reach the
    // digit-writing path: 1.25 has decimals to show, where a whole number would be written without
    // them and stay short.
    const std::pair<const char*, std::function<std::string(std::int64_t)>> members[] = {
        {"format(digits:)", [](std::int64_t n) { return kq::format(std::int64_t{7}, n); }},
        {"formatLocale(decimals:)", [](std::int64_t n) { return kq::formatLocale(1.5, n); }},
        {"format(withFixedDecimals:)", [](std::int64_t n) { return kq::formatWithFixedDecimals(1.5, n); }},
        {"format(withDecimals:)", [](std::int64_t n) { return kq::format(1.25, n); }},
        {"suffixed(decimals:)",
         [](std::int64_t n) { return kq::suffixedDecimals(1500.0, static_cast<std::uint64_t>(n)); }},
    };
    for (const auto& [member, call] : members) {
        // A fresh capture per member, so the single line counted below also proves that the
        // accepted count of 10000 logged nothing.
        orvex::test::LogCapture capture;
        // At least, not exactly: the decimal forms add the whole part and the separator to the
        // 10,000 digits.
        EXPECT_GE(call(10000).size(), 10000u) << member;
        EXPECT_EQ(call(10001), "") << member;
        const auto lines = capture.logLines();
        ASSERT_EQ(lines.size(), 1u) << member;
        EXPECT_NE(lines[0].find(member), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("10001"), std::string::npos) << lines[0];
    }
}

TEST_F(KqNumbersTest, WritesTheFormattersStyles) {
    EXPECT_EQ(kq::currencyFormatted(1234.5), "$1,234.50");
    // The currency style puts the minus before the symbol; the accounting style below uses
    // parentheses instead.
    EXPECT_EQ(kq::currencyFormatted(-0.5), "-$0.50");
    EXPECT_EQ(kq::CGFloatMembers::formatCurrencyAccounting(-5, 2, 2), "($5.00)");
    EXPECT_EQ(kq::CGFloatMembers::formatCurrencyAccounting(1234.567, 1, 0), "$1,234.6");
    EXPECT_EQ(kq::formatCurrencyAccounting(decimal("-1234.5"), 2, 2), "($1,234.50)");
    EXPECT_EQ(kq::CGFloatMembers::formatWithFixedDecimals(1234.5, 2), "1,234.50");
    // Twenty-one significant digits are more than a double holds, so the decimal must not pass
    // through one. The tie goes to the even neighbour, which carries through all twenty nines.
    EXPECT_EQ(kq::formatWithFixedDecimals(decimal("99999999999999999999.5"), 0),
              "100,000,000,000,000,000,000");
    // Minimum set first, then the maximum: the maximum wins.
    EXPECT_EQ(kq::formatCurrency(1.0, 1, 3), "1.0");
    EXPECT_EQ(kq::formatCurrency(1234.5678, 3, 0), "1,234.568");
    // Only a value greater than zero gets a plus; zero, negatives and NaN give the empty text.
    EXPECT_EQ(kq::prefixPositiveNegative(0.0), "");
    EXPECT_EQ(kq::prefixPositiveNegative(-3.0), "");
    EXPECT_EQ(kq::prefixPositiveNegative(0.1), "+");
    EXPECT_EQ(kq::prefixPositiveNegative(kNaN), "");
}

TEST_F(KqNumbersTest, SpellsAPriceInMexicanSpanish) {
    // Centavos are cut, not rounded, yet the binary error of the multiplication must not cost one:
    // 0.29 times 100 is just under 29 and still has to give 29, while 2.999 gives 99. For negative
    // amounts the sign appears in the words and in the centavos.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1234.25, "MIL DOSCIENTOS TREINTA Y CUATRO PESOS 25/100 M.N."},
        {0.5, "CERO PESOS 50/100 M.N."},
        {1.05, "UNO PESOS 5/100 M.N."},
        {19.99, "DIECINUEVE PESOS 99/100 M.N."},  // the hundredfold is 1998.9999999999998
        {0.29, "CERO PESOS 29/100 M.N."},
        {4.35, "CUATRO PESOS 35/100 M.N."},
        {2.999, "DOS PESOS 99/100 M.N."},  // a true fraction of a centavo is still cut
        {-3.75, "MENOS TRES PESOS -75/100 M.N."},
        // Large amounts: the hundredfold's own rounding is a unit or two in its last place, no more.
        {70000000000.29, "SETENTA MIL MILLONES PESOS 29/100 M.N."},  // 7000000000028.999
        {1e13 + 0.005, "DIEZ BILLONES PESOS 0/100 M.N."},            // 0.59 of a centavo
        // The locale's words carry a soft hyphen here ("seis\u00adcientos"): a price text has none.
        {600000.5, "SEISCIENTOS MIL PESOS 50/100 M.N."},
    };
    for (const auto& c : cases) EXPECT_EQ(kq::priceSpelledMXN(c.value), c.text) << c.value;
    // Values with no usable amount give no text at all. A hundred times 1e17 is 1e19, beyond the
    // 9.22e18 a signed 64-bit integer holds.
    for (double outside : {kNaN, kInfinity, 1e17, -1e17})
        EXPECT_EQ(kq::priceSpelledMXN(outside), std::nullopt);
    // The plain spelling stays in lower case; capitals belong to the price text.
    EXPECT_EQ(kq::spelledLocaleMX(std::int64_t{21}), "veintiuno");
}
