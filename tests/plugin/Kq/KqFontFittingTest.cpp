// Font-size fitting, measured with DejaVu Sans (fonts-dejavu-core).
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>

#include "Kq/Classes/Categories/NSString+Kq.h"
#include "Kq/Classes/KqShorthands+FontFitting.h"
#include "support/LogCapture.h"

using namespace kq;
using appkit::NSMakeRect;
using appkit::NSMakeSize;
using foundation::NSMakeRange;

namespace {

// The expected sizes below, such as 32 and 17, are tied to the metrics of this font and this text.
const std::string kFont = "DejaVu Sans";
const std::string kText = "Hello, world";

double widthAt(const std::string& text, double size) {
    return sizeWithFont(text, appkit::NSFont::fontWithName(kFont, size)).width;
}

// With no margins passed, 10 points come off each side, so 200 by 60 leaves 190 by 50. The result
// is the largest whole size that fits, hence the pair of checks at size and size + 1.
TEST(KqFontFitting, FindsTheLargestSizeWithinBothSidesLessTenPoints) {
    const auto rect = NSMakeRect(500, 500, 200, 60);
    const int size = fontSizeToFitRect(kText, rect, kFont);
    // Strictly between 6 and 127, the ends of the search, so it was the box that stopped it. At
    // 127 the check of size + 1 would mean nothing.
    EXPECT_GT(size, 6);
    EXPECT_LT(size, 127);
    EXPECT_LE(widthAt(kText, size), 190);
    EXPECT_GT(widthAt(kText, size + 1), 190);
    // Measured once here with DejaVu Sans.
    EXPECT_EQ(size, 32);
    // The origin plays no part.
    EXPECT_EQ(fontSizeToFitRect(kText, NSMakeRect(0, 0, 200, 60), kFont), size);
}

TEST(KqFontFitting, GivesSixWhenNothingFitsAndStopsOnTheHeight) {
    // Less 10 points these widths leave 0, -5 and -10. The answer is then the lower end, 6, which
    // does not promise that the text fits at 6.
    for (double width : {10.0, 5.0, 0.0})
        EXPECT_EQ(fontSizeToFitRect("x", NSMakeRect(0, 0, width, 500), kFont), 6);
    const auto flat = NSMakeRect(0, 0, 2000, 25);
    const int byHeight = fontSizeToFitRect(kText, flat, kFont);
    EXPECT_LE(sizeWithFont(kText, appkit::NSFont::fontWithName(kFont, byHeight)).height, 15);
    EXPECT_GT(sizeWithFont(kText, appkit::NSFont::fontWithName(kFont, byHeight + 1)).height, 15);
    // Passing margins picks the variant that ignores the height, so even with the same 10 and 10
    // the search runs to its upper end.
    const int byWidth = fontSizeToFitRect(kText, flat, kFont, 10, 10);
    EXPECT_GT(byWidth, byHeight);
    EXPECT_EQ(byWidth, 127);
}

TEST(KqFontFitting, TheWidthOnlyVariantsLookAtMarginXAlone) {
    // A height of 1 would hold the result at 6 if it were looked at. The width limit is 300 - 40 =
    // 260.
    const auto rect = NSMakeRect(0, 0, 300, 1);
    const int size = fontSizeToFitRect(kText, rect, kFont, 40, 0);
    EXPECT_LE(widthAt(kText, size), 260);
    EXPECT_GT(widthAt(kText, size + 1), 260);
    for (float marginY : {-1000.0f, 0.0f, 1000.0f})
        EXPECT_EQ(fontSizeToFitRect(kText, rect, kFont, 40, marginY), size);
    // Empty text is 0 wide and the limit is 0 in both calls (0 - 0 and 5 - 5), so a width equal to
    // the limit still fits.
    EXPECT_EQ(fontSizeToFitRect("", NSMakeRect(0, 0, 0, 0), kFont, 0, 0), 127);
    EXPECT_EQ(fontSizeToFitRect("", NSMakeRect(0, 0, 5, 0), kFont, 5, 0), 127);
}

// FontSize is the size that fits, but SizeWidth and SizeHeight were measured at the next size, the
// one that ended the search. That is why SizeWidth lies above the limit of 260.
TEST(KqFontFitting, TheDictionaryDescribesTheSizeAfterTheOneFound) {
    const auto rect = NSMakeRect(0, 0, 300, 10);
    auto data = fontSizeToFitRectData(kText, rect, kFont, 40, 99);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->size(), 3u);
    const int size = static_cast<int>(*data->at("FontSize").integer());
    EXPECT_EQ(size, fontSizeToFitRect(kText, rect, kFont, 40, 0));
    EXPECT_EQ(data->at("FontSize").kind(), foundation::Value::Kind::Integer);
    const double width = *data->at("SizeWidth").number();
    EXPECT_GT(width, 260);
    // The dictionary holds measures narrowed to float, so the double has to be narrowed too before
    // an exact comparison.
    EXPECT_EQ(width, static_cast<float>(widthAt(kText, size + 1)));
    EXPECT_EQ(*data->at("SizeHeight").number(),
              static_cast<float>(sizeWithFont(kText, appkit::NSFont::fontWithName(kFont, size + 1)).height));

    // Empty text fits at each size up to 127, so no failing size follows and the height is that of
    // 127 itself.
    auto all = fontSizeToFitRectData("", rect, kFont, 0, 0);
    EXPECT_EQ(all->at("FontSize"), foundation::Value(127));
    EXPECT_EQ(*all->at("SizeHeight").number(),
              static_cast<float>(appkit::NSFont::fontWithName(kFont, 127)->lineHeight()));
}

TEST(KqFontFitting, TakesBoxesNoNumberCanHold) {
    const double huge = 1e300, nan = std::nan("");
    EXPECT_EQ(fontSizeToFitRect(kText, NSMakeRect(0, 0, huge, huge), kFont), 127);
    EXPECT_EQ(fontSizeToFitRect(kText, NSMakeRect(0, 0, -huge, 50), kFont), 6);
    // Ordered comparisons with NaN are false, and the result shows that a NaN side does not count
    // as exceeded.
    EXPECT_EQ(fontSizeToFitRect(kText, NSMakeRect(0, 0, nan, nan), kFont), 127);
    EXPECT_EQ(fontSizeToFitRectData(kText, NSMakeRect(0, 0, huge, 0), kFont, 0, 0)->at("FontSize"),
              foundation::Value(127));
    orvex::test::LogCapture logs;
    // The printed limits are whole numbers: the NaN width comes out as 0 and the height of 1e300
    // is held to a value that fits 64 bits.
    EXPECT_EQ(fontSizeToFit(kText, NSMakeSize(nan, huge), kFont, true), 128.0);
    EXPECT_EQ(logs.outputLines().back(),
              "128.0 " + std::to_string(static_cast<int>(widthAt(kText, 128))) + " " +
                  std::to_string(static_cast<int>(appkit::NSFont::fontWithName(kFont, 128)->lineHeight())) +
                  " - 0 9000000000000000000");
}

TEST(KqFontFitting, AnUnknownFontGivesNoSize) {
    orvex::test::LogCapture logs;
    EXPECT_EQ(fontSizeToFitRect(kText, NSMakeRect(0, 0, 100, 100), "No Such Font"), 0);
    EXPECT_EQ(fontSizeToFitRect(kText, NSMakeRect(0, 0, 100, 100), "No Such Font", 1, 1), 0);
    EXPECT_EQ(fontSizeToFitRectData(kText, NSMakeRect(0, 0, 100, 100), "No Such Font", 1, 1), std::nullopt);
    EXPECT_EQ(fontSizeToFit(kText, NSMakeSize(100, 100), "No Such Font", false), 0);
    EXPECT_EQ(logs.countLog("No font named \"No Such Font\" to fit the text to"), 4u);
    EXPECT_EQ(sizeWithFont(kText, nullptr), appkit::NSZeroSize);
}

TEST(KqFontFitting, FitsABoxFromFourPointsAndPrintsEachStepWhenAsked) {
    orvex::test::LogCapture logs;
    const auto box = NSMakeSize(200, 40);
    const double size = fontSizeToFit(kText, box, kFont, true);
    EXPECT_EQ(size, 32.0);
    const auto lines = logs.outputLines();
    // Sizes 4 to 33 are tried with one line each, the failing 33 included: 32 - 4 + 2 = 30 lines.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(size - 4 + 2));
    // The limits read 190 and 40 because this function takes 10 off the width and leaves the
    // height whole.
    const std::regex shape(R"(\d+\.0 \d+ \d+ - 190 40)");
    for (const auto& line : lines) EXPECT_TRUE(std::regex_match(line, shape)) << line;
    EXPECT_EQ(lines.front(),
              "4.0 " + std::to_string(static_cast<int>(widthAt(kText, 4))) + " " +
                  std::to_string(static_cast<int>(appkit::NSFont::fontWithName(kFont, 4)->lineHeight())) +
                  " - 190 40");
    EXPECT_EQ(lines.back().substr(0, 5), "33.0 ");

    // The width limit is 10 - 10 = 0, so the first size, 4, already fails and the result is one
    // less.
    EXPECT_EQ(fontSizeToFit("W", NSMakeSize(10, 100), kFont, false), 3.0);
    EXPECT_EQ(fontSizeToFit("", NSMakeSize(10, 1000), kFont, false), 128.0);
    // Stops on the full height: one line of DejaVu Sans is 2384/2048 of the size high.
    EXPECT_EQ(fontSizeToFit(kText, NSMakeSize(5000, 20), kFont, false), 17.0);
    EXPECT_EQ(logs.outputLines().size(), lines.size());
}

TEST(KqFontFitting, MeasuresRangesAroundTheFirstHandle) {
    // Positions count UTF-16 units. The emoji is 4 bytes but 2 units, so the first "name:" starts
    // at 2 + 1 = 3, ends at 8 and leaves 12 of the 20 units.
    const std::string text = "\xF0\x9F\x98\x80 name: value name:";
    EXPECT_EQ(rangeFromZeroToHandle(text, "name:"), NSMakeRange(0, 3));
    EXPECT_EQ(rangeFromZeroToHandleEnd(text, "name:"), NSMakeRange(0, 8));
    EXPECT_EQ(rangeFromHandleEndToEnd(text, "name:"), NSMakeRange(8, 12));
    EXPECT_EQ(rangeFromHandleEndToEnd("ab", "b"), NSMakeRange(2, 0));
    // The search minds upper and lower case, and an empty handle counts as not found rather than
    // as found at 0.
    for (const std::string handle : {"missing", "NAME:", ""}) {
        EXPECT_EQ(rangeFromZeroToHandle(text, handle), std::nullopt) << handle;
        EXPECT_EQ(rangeFromZeroToHandleEnd(text, handle), std::nullopt) << handle;
        EXPECT_EQ(rangeFromHandleEndToEnd(text, handle), std::nullopt) << handle;
    }
    EXPECT_EQ(stringByRemovingSpaces(" a\tb c  "), "a\tbc");
}

}  // namespace
