/*
 * Pins down the number, decimal, character and geometry conversions at the edges of their ranges.
 * An integer conversion that can't hold its value answers with an empty optional rather than
 * wrapping or clamping, while narrowing to float overflows to infinity. The geometry test compares
 * locale-formatted text, so it fixes a locale; the others here don't set one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "Kq/Classes/KqShorthands.h"
#include "support/UserLocale.h"

using foundation::NSDecimal;
using Rule = kq::FloatingPointRoundingRule;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kSmallest = std::numeric_limits<std::int64_t>::min();

}  // namespace

TEST(KqConversionsTest, ClampsAndNegates) {
    EXPECT_EQ(kq::minMax(15, 0, 10), 10);
    EXPECT_EQ(kq::minMax(-3, 0, 10), 0);
    // The upper bound is applied last: the larger of 5 and 10 is 10, and the smaller of 10 and 0
    // is 0.
    EXPECT_EQ(kq::minMax(5, 10, 0), 0);  // lower above upper: upper
    EXPECT_EQ(kq::minMax(std::string("m"), std::string("a"), std::string("f")), "f");
    EXPECT_EQ(kq::max(3.0, 4.5), 4.5);
    EXPECT_EQ(kq::min(3.0, 4.5), 3.0);
    bool flag = false;
    // These four return the opposite and leave the flag as it was; if one changed it, the next
    // would fail. Just flip writes to its argument.
    EXPECT_TRUE(kq::not_(flag) && kq::doesNot(flag) && kq::isNot(flag) && kq::flipped(flag));
    kq::flip(flag);
    EXPECT_TRUE(flag);
    kq::setFalse(flag);
    EXPECT_FALSE(flag);
    kq::setTrue(flag);
    EXPECT_TRUE(flag);
}

TEST(KqConversionsTest, RoundsTheWholeValueThenToTheStep) {
    // The value first becomes a whole number, halves away from zero, and the rule then applies to
    // the count of steps. So 12.5 becomes 13, 13 / 5 = 2.6 goes to 3, and the result is 15. With
    // down, 19.7 is already 20 before the rule is used and stays 20; rounding it directly would
    // give 10.
    const struct {
        double value, step;
        Rule rule;
        double result;
    } cases[] = {
        {7.3, 0.5, Rule::toNearestOrAwayFromZero, 7.0},  // whole first: never 7.5
        {12.6, 5, Rule::toNearestOrAwayFromZero, 15.0},
        {12.0, 5, Rule::toNearestOrAwayFromZero, 10.0},
        {12.5, 5, Rule::toNearestOrAwayFromZero, 15.0},
        {19.7, 10, Rule::down, 20.0},
        {11.2, 10, Rule::up, 20.0},
        {25.0, 10, Rule::toNearestOrEven, 20.0},
        {35.0, 10, Rule::toNearestOrEven, 40.0},
        {-25.0, 10, Rule::toNearestOrEven, -20.0},
        {-35.0, 10, Rule::toNearestOrEven, -40.0},
        {26.0, 10, Rule::toNearestOrEven, 30.0},
        {-25.0, 10, Rule::toNearestOrAwayFromZero, -30.0},
        {-25.0, 10, Rule::towardZero, -20.0},
        {-21.0, 10, Rule::awayFromZero, -30.0},
    };
    for (const auto& c : cases) EXPECT_EQ(kq::rounded(c.value, c.step, c.rule), c.result) << c.value;
    EXPECT_EQ(kq::rounded(12.6, 5), 15.0);
    // Dividing by a step of 0 gives infinity or NaN, and multiplying by 0 again gives NaN in both
    // cases. A caller sees NaN, not an error.
    EXPECT_TRUE(std::isnan(kq::rounded(5, 0)));
    EXPECT_TRUE(std::isnan(kq::rounded(0, 0)));
    // 1000 / 16 = 62.5, and a frame of 0 ms gives infinity.
    EXPECT_EQ(kq::millisecondsToFPS(16), 62.5);
    EXPECT_EQ(kq::millisecondsToFPS(0), kInfinity);
}

TEST(KqConversionsTest, ConvertsWithinTheRangesAndAnswersNoneOutside) {
    EXPECT_EQ(kq::int16Value(std::int64_t{-32768}), std::int16_t{-32768});
    EXPECT_EQ(kq::int16Value(std::int64_t{32768}), std::nullopt);
    EXPECT_EQ(kq::int32Value(std::int64_t{2147483647}), 2147483647);
    EXPECT_EQ(kq::int32Value(std::int64_t{-2147483649}), std::nullopt);
    EXPECT_EQ(kq::uIntValue(std::int64_t{-1}), std::nullopt);
    EXPECT_EQ(kq::uIntValue(kLargest), static_cast<std::uint64_t>(kLargest));
    // 2^63 is one more than the largest signed value.
    EXPECT_EQ(kq::intValue(std::uint64_t{1} << 63), std::nullopt);
    EXPECT_EQ(kq::intValue(std::int16_t{-7}), -7);
    EXPECT_EQ(kq::stringValue(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");

    // Doubles are cut off towards zero, unlike the decimals further down, which round halves away
    // from zero: 2.5 gives 3 there.
    EXPECT_EQ(kq::intValue(-2.9), -2);
    EXPECT_EQ(kq::CGFloatMembers::intValue(2.9), 2);
    EXPECT_EQ(kq::CGFloatMembers::doubleValue(2.5), 2.5);
    // -2^63 is an exact double and in range, but 2^63 is not in range. The largest 64-bit integer
    // rounds up to 2^63 as a double, so a check for not greater than that limit would let 2^63
    // through. The last value in the list is the next double below -2^63.
    EXPECT_EQ(kq::intValue(-9223372036854775808.0), kSmallest);
    for (double outside : {kNaN, kInfinity, -kInfinity, 9223372036854775808.0, -9223372036854777856.0})
        EXPECT_EQ(kq::intValue(outside), std::nullopt) << outside;

    EXPECT_EQ(kq::floatValue(0.1), 0.1f);
    EXPECT_EQ(kq::floatValue(1e300), std::numeric_limits<float>::infinity());
    EXPECT_EQ(kq::floatValue(-1e300), -std::numeric_limits<float>::infinity());
    // Slightly above the largest float, but close enough to round down to it instead of to
    // infinity.
    EXPECT_EQ(kq::floatValue(3.4028235e38), std::numeric_limits<float>::max());

    EXPECT_EQ(kq::decimalValue(std::int64_t{-42}).stringValue(), "-42");
    // The decimal takes the shortest digits of the double, not its full binary expansion.
    EXPECT_EQ(kq::decimalValue(0.1).stringValue(), "0.1");
    EXPECT_EQ(kq::doubleValue(*NSDecimal::fromString("0.3")), 0.3);
    EXPECT_EQ(kq::intValue(*NSDecimal::fromString("2.5")), 3);
    EXPECT_EQ(kq::intValue(*NSDecimal::fromString("-2.5")), -3);
    EXPECT_EQ(kq::intValue(*NSDecimal::fromString("1e20")), std::nullopt);
    EXPECT_EQ(kq::intValue(NSDecimal::notANumber()), std::nullopt);
    EXPECT_EQ(kq::absolute(*NSDecimal::fromString("-1.5")).stringValue(), "1.5");
    EXPECT_EQ(kq::absolute(*NSDecimal::fromString("1.5")).stringValue(), "1.5");
}

TEST(KqConversionsTest, MakesACharacterOfEveryUnicodeScalar) {
    EXPECT_EQ(kq::asciiCharacter(65), "A");
    // Values past 127 are code points, not bytes: 233 comes out as two bytes of UTF-8.
    EXPECT_EQ(kq::asciiCharacter(233), "\u00E9");
    EXPECT_EQ(kq::asciiCharacter(0x20AC), "\u20AC");
    EXPECT_EQ(kq::asciiCharacter(0x1F600), "\U0001F600");
    EXPECT_EQ(kq::asciiCharacter(0x10FFFF), "\U0010FFFF");
    // Negative numbers, the surrogates 0xD800 to 0xDFFF and anything above 0x10FFFF are not
    // Unicode scalars.
    for (std::int64_t none :
         {std::int64_t{-1}, std::int64_t{0xD800}, std::int64_t{0xDFFF}, std::int64_t{0x110000}, kSmallest})
        EXPECT_EQ(kq::asciiCharacter(none), std::nullopt) << none;
}

TEST(KqGeometryTest, WritesRectanglesSizesAndPoints) {
    orvex::test::UserLocale locale("en_US");
    using appkit::NSMakePoint, appkit::NSMakeRect, appkit::NSMakeSize;
    EXPECT_EQ(kq::description(NSMakeRect(0, 0, 1440, 900)), "(0.0, 0.0 | 1,440.0, 900.0)");
    // A negative width is turned round first: the left edge moves to 10 - 4 = 6 and the width
    // becomes 4.
    EXPECT_EQ(kq::description(NSMakeRect(10, 0, -4, 2)), "(6.0, 0.0 | 4.0, 2.0)");
    // The lower edge is 5 - 2.25 = 2.75. Ties go to the even digit, so 2.75 shows as 2.8 and 2.25
    // as 2.2.
    EXPECT_EQ(kq::description(NSMakeRect(0, 5, 1, -2.25)), "(0.0, 2.8 | 1.0, 2.2)");
    EXPECT_EQ(kq::description(NSMakeSize(100, 50.5)), "{100.0,50.5}");
    EXPECT_EQ(kq::description(NSMakePoint(1, 2)), "{1.0,2.0}");
    EXPECT_EQ(kq::debugDescription(NSMakePoint(1, 2)), "{1, 2}");
    EXPECT_EQ(kq::debugDescription(NSMakePoint(1.5, 2)), "{1.5, 2}");
    EXPECT_EQ(kq::stringValue(NSMakeRect(1.5, 2, 30, 40)), "{{1.5, 2}, {30, 40}}");
    EXPECT_EQ(kq::stringValue(NSMakeSize(1.5, 2)), "{1.5, 2}");
    EXPECT_EQ(kq::stringValue(NSMakePoint(-1, 0.25)), "{-1, 0.25}");
    {
        orvex::test::UserLocale german("de_DE");
        // The comma is both the decimal mark and the separator here, so this text is for display
        // and can't be split back into numbers.
        EXPECT_EQ(kq::description(NSMakePoint(1234.5, 2)), "{1.234,5,2,0}");
    }
    EXPECT_EQ(kq::edgeInsets(std::int64_t{3}), (appkit::NSEdgeInsets{3, 3, 3, 3}));
    EXPECT_EQ(kq::edgeInsets(1.5), (appkit::NSEdgeInsets{1.5, 1.5, 1.5, 1.5}));
}
