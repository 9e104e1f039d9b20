/*
 * Checks that two UTF-8 texts count as equal when they differ only in how an accent is composed,
 * while letter case, a dropped accent or a compatibility ligature keeps them apart.
 */
#include <gtest/gtest.h>

#include "foundation/CanonicalEquivalence.h"

using foundation::isCanonicallyEquivalent;

TEST(CanonicalEquivalenceTest, ComposedAndDecomposedFormsAreEqualOtherTextsAreNot) {
    EXPECT_TRUE(isCanonicallyEquivalent("caf\xc3\xa9", "cafe\xcc\x81"));  // é composed and decomposed
    EXPECT_TRUE(isCanonicallyEquivalent("", ""));
    EXPECT_TRUE(isCanonicallyEquivalent("4F2A", "4F2A"));
    EXPECT_FALSE(isCanonicallyEquivalent("4F2A", "4f2a"));
    EXPECT_FALSE(isCanonicallyEquivalent("caf\xc3\xa9", "cafe"));
    EXPECT_FALSE(isCanonicallyEquivalent("\xef\xac\x81", "fi"));  // a compatibility ligature is another text
}
