/*
 * Pins the order that the sorting helpers give to texts and URLs, using small inputs with fixed
 * answers. Order depends on the user's locale, so every test sets up a UserLocale before it sorts.
 * The comparison helpers are checked on pairs first, then sortedFinderLike on whole lists,
 * including the order of equal elements and use from several threads.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Kq/Classes/KqShorthands+Sorting.h"
#include "support/UserLocale.h"

using namespace kq;
using Texts = std::vector<std::string>;

namespace {

TEST(KqSorting, ComparesDigitRunsByValue) {
    orvex::test::UserLocale locale("en_US");
    EXPECT_EQ(localizedStandardCompare("name9", "name10"), foundation::NSOrderedAscending);
    EXPECT_EQ(localizedStandardCompare("same", "same"), foundation::NSOrderedSame);
    EXPECT_TRUE(localizedStandardCompareFinderLike("name9", "name10"));
    EXPECT_FALSE(localizedStandardCompareFinderLike("name10", "name9"));
    // Equal texts must give false both ways: these functions answer "strictly before", which
    // standard sort algorithms require of a comparator.
    EXPECT_FALSE(localizedStandardCompareFinderLike("same", "same"));
    EXPECT_TRUE(sortFinderLike("name9", "name10"));
    EXPECT_FALSE(sortFinderLike("same", "same"));
}

TEST(KqSorting, SortsTextsInTheFindersOrder) {
    orvex::test::UserLocale locale("en_US");
    const Texts items = {"item 10", "item 9", "item 1"};
    EXPECT_EQ(sortedFinderLike(items), (Texts{"item 1", "item 9", "item 10"}));
    // The sorted list is a new one; the argument keeps its order.
    EXPECT_EQ(items, (Texts{"item 10", "item 9", "item 1"}));
    // The bytes C3 A4 are "ä". Sorting by bytes would put it after "b" (62) and "B" before "a";
    // here it follows "a", and lower case goes first.
    EXPECT_EQ(sortedFinderLike(Texts{"b", "\xC3\xA4", "a", "B"}), (Texts{"a", "\xC3\xA4", "b", "B"}));
    EXPECT_EQ(sortedFinderLike(Texts{}), Texts{});
    EXPECT_EQ(sortedFinderLike(Texts{"only"}), Texts{"only"});
}

TEST(KqSorting, FollowsTheUsersLocale) {
    const Texts names = {"zebra", "\xC3\xA4pple", "apple"};
    orvex::test::UserLocale swedish("sv_SE");
    EXPECT_EQ(sortedFinderLike(names), (Texts{"apple", "zebra", "\xC3\xA4pple"}));
    // The Swedish locale object is still alive here, so the one constructed last has to win. "ä"
    // is a separate letter after "z" in Swedish but sorts beside "a" in German.
    orvex::test::UserLocale german("de_DE");
    EXPECT_EQ(sortedFinderLike(names), (Texts{"apple", "\xC3\xA4pple", "zebra"}));
}

TEST(KqSorting, SortsURLsByTheirPathsAndKeepsEqualPathsInOrder) {
    orvex::test::UserLocale locale("en_US");
    auto url = [](const char* text) { return foundation::NSURL::URLWithString(text); };
    const auto b10 = url("file:///a/b10.txt"), b9 = url("file:///a/b9.txt");
    // Both have the path /a/same and differ in scheme, host and query, so they tie. Swapping them
    // in the input swaps them in the result, which shows a stable sort.
    const auto first = url("https://one.example/a/same?x=2"), second = url("file:///a/same?x=1");
    const auto sorted = sortedFinderLike(std::vector{b10, first, b9, second});
    EXPECT_EQ(sorted, (std::vector{b9, b10, first, second}));
    EXPECT_EQ(sortedFinderLike(std::vector{second, first}), (std::vector{second, first}));
    EXPECT_TRUE(sortedFinderLike(std::vector<std::shared_ptr<foundation::NSURL>>{}).empty());
}

TEST(KqSortingConcurrency, SortsOnSeveralThreadsAtOnce) {
    orvex::test::UserLocale locale("en_US");
    Texts names;
    for (int i = 200; i > 0; --i) names.push_back("item " + std::to_string(i));
    const Texts expected = sortedFinderLike(names);
    std::vector<Texts> results(4);
    std::vector<std::thread> threads;
    // Each thread writes only its own element of results, whose size is fixed beforehand, and
    // names is only read. The results are compared after all joins.
    for (auto& result : results) threads.emplace_back([&] { result = sortedFinderLike(names); });
    for (auto& thread : threads) thread.join();
    for (const auto& result : results) EXPECT_EQ(result, expected);
    EXPECT_EQ(expected.front(), "item 1");
    EXPECT_EQ(expected.back(), "item 200");
}

}  // namespace
