/*
 * Checks the text that number formatters write for doubles, integers and decimals, and the decimal
 * type's own parsing and conversion. Formatter tests set a style first, then adjust bounds and
 * rounding on the same object, so each expectation depends on the calls before it. Decimal tests
 * go from text or a binary number to a decimal and back to plain text.
 */
#include <gtest/gtest.h>

#include <limits>

#include "foundation/NSDecimal.h"
#include "foundation/NSLocale.h"
#include "foundation/NSNumberFormatter.h"
#include "support/UserLocale.h"

using namespace foundation;

namespace {

// Builds a new formatter for each call, so digit bounds or rounding changed in one test cannot
// reach another.
NSNumberFormatter formatter(NSNumberFormatterStyle style, const char* locale = "en_US") {
    NSNumberFormatter f;
    f.setNumberStyle(style);
    f.setLocale(NSLocale::localeWithLocaleIdentifier(locale));
    return f;
}

// Dereferences the parse result unchecked, so pass only text that fromString accepts; refused text
// gives an empty result.
NSDecimal decimal(const char* text) {
    return *NSDecimal::fromString(text);
}

}  // namespace

TEST(NSNumberFormatterTest, WritesEachStyleInTheLocale) {
    using S = NSNumberFormatterStyle;
    // The sample values have exact binary forms, such as .125, so the expected digits do not
    // depend on how a double was approximated.
    EXPECT_EQ(formatter(S::DecimalStyle).stringFromNumber(1234567.125), "1,234,567.125");
    EXPECT_EQ(formatter(S::DecimalStyle, "de_DE").stringFromNumber(1234.5), "1.234,5");
    EXPECT_EQ(formatter(S::CurrencyStyle).stringFromNumber(1234.5), "$1,234.50");
    EXPECT_EQ(formatter(S::CurrencyAccountingStyle).stringFromNumber(-5.0), "($5.00)");
    EXPECT_EQ(formatter(S::SpellOutStyle, "es_MX").stringFromNumber(std::int64_t{1234}),
              "mil doscientos treinta y cuatro");
    EXPECT_EQ(formatter(S::SpellOutStyle, "es_MX").stringFromNumber(std::int64_t{-3}), "menos tres");
    // This style writes no fraction and no grouping; 1234.5 is a tie and goes to the even 1234.
    EXPECT_EQ(formatter(S::NoStyle).stringFromNumber(1234.5), "1234");
    EXPECT_EQ(formatter(S::DecimalStyle).stringFromNumber(std::numeric_limits<double>::quiet_NaN()), "NaN");
}

TEST(NSNumberFormatterTest, RoundsHalfToEvenAndLetsALaterBoundMoveTheOther) {
    auto f = formatter(NSNumberFormatterStyle::DecimalStyle);
    f.setMaximumFractionDigits(0);
    EXPECT_EQ(f.stringFromNumber(2.5), "2");
    EXPECT_EQ(f.stringFromNumber(3.5), "4");
    // A minimum above the maximum raises the maximum...
    f.setMinimumFractionDigits(2);
    EXPECT_EQ(f.stringFromNumber(1.0), "1.00");
    // ...and a maximum below the minimum lowers the minimum.
    f.setMaximumFractionDigits(1);
    EXPECT_EQ(f.stringFromNumber(1.0), "1.0");
    // 1.25 is exactly halfway between 1.2 and 1.3, and the even last digit wins.
    EXPECT_EQ(f.stringFromNumber(1.25), "1.2");
    f.setRoundingMode(NSNumberFormatterRoundingMode::RoundUp);
    // Half-to-even would give 1.2 here; rounding up moves to 1.3 for any remainder.
    EXPECT_EQ(f.stringFromNumber(1.21), "1.3");
    f.setUsesGroupingSeparator(false);
    f.setMinimumIntegerDigits(6);
    // The integer part is padded from four digits to six, and the minimum of one fraction digit
    // left from above adds the ".0".
    EXPECT_EQ(f.stringFromNumber(1234.0), "001234.0");
    // A new style starts from its own bounds.
    f.setNumberStyle(NSNumberFormatterStyle::DecimalStyle);
    // Setting the style again, even to the same one, drops the padding, the one-digit fraction
    // limit and the disabled grouping.
    EXPECT_EQ(f.stringFromNumber(1234.125), "1,234.125");
}

TEST(NSNumberFormatterTest, FormatsDecimalsFromTheirDigitsNeverThroughADouble) {
    auto f = formatter(NSNumberFormatterStyle::DecimalStyle);
    f.setMaximumFractionDigits(40);
    // These 29 significant digits are more than a double can hold (about 17), so a detour through
    // one would change the tail.
    EXPECT_EQ(f.stringFromDecimal(decimal("12345678901234567890.123456789")),
              "12,345,678,901,234,567,890.123456789");
    EXPECT_EQ(f.stringFromDecimal(decimal("0.1")), "0.1");
    f.setMaximumFractionDigits(0);
    EXPECT_EQ(f.stringFromDecimal(decimal("2.5")), "2");
    // Ties go to the even neighbour on the negative side as well: -3.5 lies between -3 and -4.
    EXPECT_EQ(f.stringFromDecimal(decimal("-3.5")), "-4");
    EXPECT_EQ(f.stringFromDecimal(NSDecimal::notANumber()), "NaN");
}

TEST(NSNumberFormatterTest, StartsInTheUsersLocale) {
    // Must exist before the formatter, which is given no locale of its own and takes the user's.
    orvex::test::UserLocale locale("de_DE");
    NSNumberFormatter f;
    f.setNumberStyle(NSNumberFormatterStyle::CurrencyStyle);
    EXPECT_EQ(f.stringFromNumber(1234.5), "1.234,50\u00A0\u20AC");
}

TEST(NSDecimalTest, KeepsThirtyEightDigitsAndWritesPlainText) {
    // Output is normalised: zero loses its sign, trailing fraction zeros go, and exponents are
    // written out, so "12e3" becomes "12000" and "1.5E-3" becomes "0.0015".
    const std::pair<const char*, const char*> texts[] = {
        {"0", "0"},
        {"-0.000", "0"},
        {"1234.500", "1234.5"},
        {"-0.05", "-0.05"},
        {"12e3", "12000"},
        {"1.5E-3", "0.0015"},
        {"99999999999999999999999999999999999999", "99999999999999999999999999999999999999"},
        {"0.00000000000000000000000000000000000001", "0.00000000000000000000000000000000000001"},
    };
    for (const auto& [in, out] : texts) {
        auto d = NSDecimal::fromString(in);
        ASSERT_TRUE(d) << in;
        EXPECT_EQ(d->stringValue(), out) << in;
    }
    // Parsing takes the whole text or nothing: a leading space, a trailing letter or an exponent
    // without digits is refused, as are more digits than fit and an exponent out of range.
    for (const char* bad :
         {"", "-", ".", "1.2.3", "1e", "12x", " 1", "999999999999999999999999999999999999999", "1e200"})
        EXPECT_FALSE(NSDecimal::fromString(bad)) << bad;
    // Equality goes by value, so the written scale does not matter: both sides are 1.5.
    EXPECT_EQ(NSDecimal::fromString("1.50"), NSDecimal::fromString("15e-1"));
}

TEST(NSDecimalTest, CrossesToAndFromBinaryFloatingPoint) {
    // Gives the short decimal text of the double, not the long binary expansion that begins
    // 0.1000000000000000055.
    EXPECT_EQ(NSDecimal::fromDouble(0.1).stringValue(), "0.1");
    EXPECT_EQ(NSDecimal::fromDouble(-2.5).stringValue(), "-2.5");
    // Out-of-range magnitudes end differently: too large becomes not-a-number, too small becomes
    // zero.
    EXPECT_EQ(NSDecimal::fromDouble(1e300).isNaN(), true);
    EXPECT_EQ(NSDecimal::fromDouble(1e-300).isZero(), true);
    EXPECT_TRUE(NSDecimal::fromDouble(std::numeric_limits<double>::infinity()).isNaN());
    EXPECT_EQ(decimal("0.1").doubleValue(), 0.1);
    // The smallest 64-bit integer has no positive counterpart in its type, so plain negation to
    // get the magnitude would overflow.
    EXPECT_EQ(NSDecimal::fromInteger(std::numeric_limits<std::int64_t>::min()).stringValue(),
              "-9223372036854775808");
    EXPECT_EQ(decimal("-7.25").negated().stringValue(), "7.25");
}
