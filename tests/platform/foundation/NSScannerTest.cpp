/*
 * Walks a scanner through short texts, checking what each call reads, where it leaves the position
 * and when it reports failure. Calls build on the position left by the one before.
 */
#include <gtest/gtest.h>

#include "foundation/NSScanner.h"

using namespace foundation;

TEST(NSScannerTest, ScansUpToAndOverTextsIgnoringCaseAndSkippingWhiteSpace) {
    NSScanner scanner("  key = Value; NEXT");
    std::string read;
    EXPECT_TRUE(scanner.scanUpToString("=", &read));
    // Leading white space is skipped, but the space before the stop belongs to the text read.
    EXPECT_EQ(read, "key ");
    EXPECT_TRUE(scanner.scanString("=", &read));
    EXPECT_TRUE(scanner.scanUpToString(";", &read));
    EXPECT_EQ(read, "Value");
    EXPECT_TRUE(scanner.scanString(";"));
    EXPECT_FALSE(scanner.scanString("last"));
    EXPECT_TRUE(scanner.scanString("next", &read));
    EXPECT_EQ(read, "NEXT");
    EXPECT_TRUE(scanner.isAtEnd());

    scanner.setCaseSensitive(true);
    scanner.setScanLocation(0);
    EXPECT_FALSE(scanner.scanString("KEY"));
    EXPECT_EQ(scanner.scanLocation(), 0u);
}

TEST(NSScannerTest, RunsToTheEndWhenTheStopDoesNotOccurAndCountsUTF16Units) {
    NSScanner scanner("\xF0\x9F\x98\x80 abc");
    EXPECT_TRUE(scanner.scanUpToString("z"));
    // The emoji counts as two units, then a space and three letters: six.
    EXPECT_EQ(scanner.scanLocation(), 6u);
    EXPECT_TRUE(scanner.isAtEnd());
    EXPECT_FALSE(scanner.scanUpToString("z"));

    NSScanner atStop("abc");
    EXPECT_FALSE(atStop.scanUpToString("a"));
    EXPECT_EQ(atStop.scanLocation(), 0u);
    atStop.setScanLocation(99);
    // A location past the end is cut to the length, here 3.
    EXPECT_EQ(atStop.scanLocation(), 3u);
}
