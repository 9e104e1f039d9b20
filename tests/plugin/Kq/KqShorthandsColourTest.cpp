/*
 * Checks the round trip between colours and text of four comma-separated numbers in the order hue,
 * saturation, brightness, alpha. The formatted text follows the user's locale, so tests that
 * compare text fix a locale first. Reading goes through single precision, which is why a colour
 * read back is compared with components narrowed to float.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Kq/Classes/KqShorthands.h"
#include "support/LogCapture.h"
#include "support/UserLocale.h"

using appkit::NSColor;

namespace {

// ASSERT_TRUE returns from this helper alone: a null colour is reported once and the calling test
// goes on. The comparisons are exact, so callers pass the precise value expected.
void expectComponents(const std::shared_ptr<NSColor>& color, double h, double s, double b, double a) {
    ASSERT_TRUE(color);
    EXPECT_EQ(color->hueComponent(), h);
    EXPECT_EQ(color->saturationComponent(), s);
    EXPECT_EQ(color->brightnessComponent(), b);
    EXPECT_EQ(color->alphaComponent(), a);
}

}  // namespace

TEST(KqColourTest, WritesHueSaturationBrightnessAndAlpha) {
    orvex::test::UserLocale locale("en_US");
    auto red = NSColor::colorWithRed(1, 0, 0, 1);
    EXPECT_EQ(kq::hsbaStringValue(*red), "0.0,1.0,1.0,1.0");
    EXPECT_EQ(kq::hsbaStringValueFormatted(*red), "0.00,1.00,1.00,1.00");
    // Blue is the largest part and red the smallest, so hue is (4 + (0 - 0.5) / 1) / 6 = 0.5833.
    EXPECT_EQ(kq::hsbaStringValue(*NSColor::colorWithRed(0, 0.5, 1, 0.25), 3), "0.583,1.000,1.000,0.250");
    EXPECT_EQ(kq::hsbaStringValue(*NSColor::colorWithRed(0.5, 0.5, 0.5, 1)), "0.0,0.0,0.5,1.0");
    // As given, even where brightness 0 leaves no hue to see.
    EXPECT_EQ(kq::hsbaStringValue(*NSColor::colorWithDeviceHue(0.5, 0, 0, 0)), "0.5,0.0,0.0,0.0");
    {
        orvex::test::UserLocale german("de_DE");
        const auto text = kq::hsbaStringValueFormatted(*red);
        EXPECT_EQ(text, "0,00,1,00,1,00,1,00");
        // The decimal commas split the German text into eight parts instead of four, so it can't
        // be read back.
        EXPECT_EQ(kq::hsbaColor(*text), nullptr);
    }
}

TEST(KqColourTest, ReadsFourCommaSeparatedFloats) {
    expectComponents(kq::hsbaColor("0.25,0.5,0.75,1"), 0.25, 0.5, 0.75, 1);
    EXPECT_EQ(kq::hsbaColor("0.1,0.2,0.3"), nullptr);
    EXPECT_EQ(kq::hsbaColor("0.1,0.2,0.3,0.4,0.5"), nullptr);
    EXPECT_EQ(kq::hsbaColor(""), nullptr);
    // A leading space makes a part unreadable, and so 0.
    expectComponents(kq::hsbaColor("0.5, 0.5, 0.5, 1"), 0.5, 0, 0, 0);
    // Four empty parts still count as four, so this is a colour of zeros and not null.
    expectComponents(kq::hsbaColor(",,,"), 0, 0, 0, 0);
    expectComponents(kq::hsbaColor("x,1e0,2,-1"), 0, 1, 2, -1);  // not clamped
    // Read as single precision, then widened.
    expectComponents(kq::hsbaColor("0.1,0.2,0.3,0.4"), 0.1f, 0.2f, 0.3f, 0.4f);
    auto odd = kq::hsbaColor("nan,inf,0.5,1");
    ASSERT_TRUE(odd);
    // NaN equals nothing, itself included, so expectComponents can't be used here.
    EXPECT_TRUE(std::isnan(odd->hueComponent()));
}

TEST(KqColourTest, ReadsBackWhatItWrote) {
    for (auto color : {NSColor::colorWithRed(0.2, 0.4, 0.6, 0.8),
                       NSColor::colorWithDeviceHue(0.9, 0.3, 0.7, 1), NSColor::labelColor()}) {
        auto back = kq::hsbaColor(*kq::hsbaStringValue(*color));
        expectComponents(
            back, static_cast<float>(color->hueComponent()), static_cast<float>(color->saturationComponent()),
            static_cast<float>(color->brightnessComponent()), static_cast<float>(color->alphaComponent()));
    }
    // The hue 2/3 has no exact double, hence the small tolerance.
    auto fromHue = NSColor::colorWithDeviceHue(2.0 / 3, 1, 1, 1);  // blue
    EXPECT_NEAR(fromHue->redComponent(), 0, 1e-12);
    EXPECT_NEAR(fromHue->greenComponent(), 0, 1e-12);
    EXPECT_NEAR(fromHue->blueComponent(), 1, 1e-12);
}

// A decimal count no number format takes gives no text, never ",,," that reads back as black.
TEST(KqColourTest, RefusesADecimalCountItCannotWrite) {
    orvex::test::UserLocale locale("en_US");
    orvex::test::LogCapture capture;
    auto red = NSColor::colorWithRed(1, 0, 0, 1);
    for (std::int64_t decimals :
         {std::int64_t{-1}, std::int64_t{-100}, std::numeric_limits<std::int64_t>::min(),
          std::numeric_limits<std::int64_t>::max()}) {
        EXPECT_EQ(kq::hsbaStringValue(*red, decimals), std::nullopt) << decimals;
        // The message names the count, so one capture can serve the whole loop.
        EXPECT_EQ(capture.countLog("hsbaStringValue refuses " + std::to_string(decimals) +
                                   " decimals: no colour text has them"),
                  1u);
    }
    EXPECT_EQ(kq::hsbaStringValue(*red, 0), "0,1,1,1");
}
