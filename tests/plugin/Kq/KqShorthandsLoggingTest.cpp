/*
 * Calls the print shorthands while a capture collects what they write, then compares the collected
 * lines with exact text. The capture is created first in each test, so it is in place before the
 * calls it has to see. It keeps output lines and log lines apart, and both lists matter: the
 * writing functions fill the first and leave the second empty, the silent ones leave both empty.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Kq/Classes/KqShorthands.h"
#include "support/LogCapture.h"

using orvex::test::LogCapture;

TEST(KqShorthandsTest, WritingFunctionsWriteExactlyTheirLine) {
    LogCapture capture;
    kq::printApp();
    kq::printApp("x");
    kq::printApp("x", "");
    kq::printApp("a", 1);
    // Plain decimals give way to an exponent at both ends: 0.0001 is written out but 1e-5 becomes
    // 1e-05, and 1e16 becomes 1e+16. A filled optional is wrapped, an empty one reads nil.
    kq::printApp(std::string("t"), 2.5, 3.0, true, 'c', -7L, std::optional<std::string>("o"),
                 std::optional<int>(), 1e-5, 1e16, 0.0001);
    kq::printErrorOctagonalSign(3);
    kq::printErrorOctagonalSign("x", 3);
    kq::printErrorOctagonalSign();
    EXPECT_EQ(capture.outputLines(),
              (std::vector<std::string>{" ", " x", " x ", " a 1",
                                        " t 2.5 3.0 true c -7 Optional(\"o\") nil 1e-05 1e+16 0.0001",
                                        "\u274C 3", "\u274C x 3", "\u274C "}));
    EXPECT_TRUE(capture.logLines().empty());
}

// A float shows the shortest digits of a float, not of the double it widens to.
TEST(KqShorthandsTest, FloatsPrintByTheirOwnShortestDigits) {
    LogCapture capture;
    // 16777216 is 2^24, where floats stop holding every whole number, and there the exponent form
    // begins.
    kq::printApp(0.1f, 16777215.0f, 16777216.0f, 3.4028235e38f, 1e-5f, -2.5f, std::optional<float>(0.1f),
                 0.1);
    EXPECT_EQ(capture.outputLines(),
              (std::vector<std::string>{
                  " 0.1 16777215.0 1.6777216e+07 3.4028235e+38 1e-05 -2.5 Optional(0.1) 0.1"}));
}

TEST(KqShorthandsTest, SilentFunctionsWriteNothingWhateverTheyAreGiven) {
    LogCapture capture;
    const foundation::Value value(foundation::Value::Dictionary{{"k", 1}});
    kq::printLog("a", 1, value, std::optional<double>(2.0));
    kq::printDate("a");
    kq::printCheck(1);
    kq::printGreen();
    kq::printWarning("w", value);
    kq::printWarningDebug("w");
    kq::printErrorLargeRedCircle("e");
    kq::printErrorDebug("e");
    kq::printFunc("f");
    kq::printLink("l");
    kq::printLogL("v", "file", "function", 3);
    kq::printWarningL("w");
    kq::printErrorL("e", "file", 9);
    EXPECT_TRUE(capture.outputLines().empty());
    EXPECT_TRUE(capture.logLines().empty());
    EXPECT_EQ(kq::printPrefix(), "");
}
