/*
 * Exercises helpers over vectors, sets and dictionaries, and a table keyed by strings that holds
 * objects. Some helpers change the array they are given and others return a new one, and equality
 * of elements decides what counts as a duplicate, a match or a pivot. The larger groups are tables
 * of cases: each starts from a fresh copy of its array, applies one operation and compares the
 * whole result. Two tests deal with identity, namely arguments that refer into the array being
 * changed, and elements that are equal without being the same.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Kq/Classes/KqShorthands.h"
#include "Kq/Classes/MapTableStringKey.h"
#include "foundation/NSObject.h"
#include "support/LogCapture.h"

using orvex::test::LogCapture;
using Strings = std::vector<std::string>;

TEST(KqCollectionsTest, EndsAndMiddle) {
    const Strings abc{"a", "b", "c"};
    EXPECT_EQ(kq::prefix(abc, 2), (Strings{"a", "b"}));
    EXPECT_EQ(kq::suffix(abc, 2), (Strings{"b", "c"}));
    // A count larger than the array is cut down to its size and yields all elements.
    EXPECT_EQ(kq::prefix(Strings{"a", "b"}, 5), (Strings{"a", "b"}));
    EXPECT_EQ(kq::suffix(Strings{"a", "b"}, 5), (Strings{"a", "b"}));
    EXPECT_EQ(kq::prefix(abc, 0), Strings{});

    // The position in this list is the array's size. The middle is (size - 1) / 2, the lower of
    // two for an even size: 4 elements give 1. An empty array has no middle.
    const std::vector<std::optional<std::int64_t>> middles{std::nullopt, 0, 0, 1, 1};
    for (std::size_t size = 0; size < middles.size(); ++size) {
        EXPECT_EQ(kq::middleIndex(std::vector<int>(size)), middles[size]) << size;
    }

    Strings array{"b"};
    kq::appendFirst(array, std::string("a"));
    EXPECT_EQ(array, (Strings{"a", "b"}));
}

TEST(KqCollectionsTest, OutOfRangeCountsAndIndexesAreRefusedAndLogged) {
    // Must be in place before the first refused call, because the lines are counted below.
    LogCapture capture;
    const Strings ab{"a", "b"};
    EXPECT_EQ(kq::prefix(ab, -1), Strings{});
    EXPECT_EQ(kq::suffix(ab, -3), Strings{});
    Strings array = ab;
    kq::insertUnique(array, std::string("x"), 3);
    kq::insertUnique(array, std::string("x"), -1);
    EXPECT_EQ(array, ab);
    // One line for each refused call: two negative counts, one index past the end and one negative
    // index.
    EXPECT_EQ(capture.logLines().size(), 4u);
    // An index equal to the size is allowed and appends. Then "y" goes to the front, and "a",
    // already present, is not inserted again, which leaves y, a, b, x.
    kq::insertUnique(array, std::string("x"), 2);
    kq::insertUnique(array, std::string("y"), 0);
    kq::insertUnique(array, std::string("a"), 1);
    EXPECT_EQ(array, (Strings{"y", "a", "b", "x"}));
}

TEST(KqCollectionsTest, UniquenessAndRemoval) {
    using Ints = std::vector<int>;
    // The first occurrence of each value stays, in its original order; nothing is sorted.
    EXPECT_EQ(kq::uniqueItems(Ints{3, 1, 3, 2, 1}), (Ints{3, 1, 2}));
    Ints array{1, 2};
    kq::appendUnique(array, 1);
    EXPECT_EQ(array, (Ints{1, 2}));
    kq::appendUnique(array, 3);
    EXPECT_EQ(array, (Ints{1, 2, 3}));

    Ints twice{1, 2, 1};
    // appending and removingAll return new arrays, as the check that twice is unchanged shows.
    // appending also takes duplicates, unlike appendUnique.
    EXPECT_EQ(kq::appending(twice, 1), (Ints{1, 2, 1, 1}));
    EXPECT_EQ(kq::removingAll(twice, 1), (Ints{2}));
    EXPECT_EQ(twice, (Ints{1, 2, 1}));
    // Removes a single match in place, so the second 1 stays. A value that is not there, such as 7
    // below, changes nothing.
    kq::removeFirst(twice, 1);
    EXPECT_EQ(twice, (Ints{2, 1}));
    kq::removeFirst(twice, 7);
    EXPECT_EQ(twice, (Ints{2, 1}));
    Ints again{1, 2, 1};
    kq::removeAll(again, 1);
    EXPECT_EQ(again, (Ints{2}));
}

TEST(KqCollectionsTest, PlacingRelativeToAPivot) {
    using Op = std::function<void(Strings&)>;
    const std::string a = "a", b = "b", c = "c", d = "d", x = "x", z = "z";
    struct Case {
        const char* name;
        Strings start;
        Op op;
        Strings expected;
    };
    // Taking an element out shifts those behind it, so the pivot's place has to be worked out for
    // the shortened array: without a, c sits at 1 and not 2, giving b, a, c, d. The pivot has to
    // be found before anything is removed, or "move a before z" would lose a. An element moved
    // relative to itself stays where it is.
    const std::vector<Case> cases{
        {"x before c", {a, b, c, d}, [&](Strings& s) { kq::insertBefore(s, x, c); }, {a, b, x, c, d}},
        {"x after d", {a, b, c, d}, [&](Strings& s) { kq::insertAfter(s, x, d); }, {a, b, c, d, x}},
        {"x after z", {a, b}, [&](Strings& s) { kq::insertAfter(s, x, z); }, {a, b}},
        {"x before z", {a, b}, [&](Strings& s) { kq::insertBefore(s, x, z); }, {a, b}},
        {"move a before c", {a, b, c, d}, [&](Strings& s) { kq::moveBefore(s, a, c); }, {b, a, c, d}},
        {"move a after c", {a, b, c, d}, [&](Strings& s) { kq::moveAfter(s, a, c); }, {b, c, a, d}},
        {"move d before b", {a, b, c, d}, [&](Strings& s) { kq::moveBefore(s, d, b); }, {a, d, b, c}},
        {"move d after a", {a, b, c, d}, [&](Strings& s) { kq::moveAfter(s, d, a); }, {a, d, b, c}},
        {"move a after b", {a, b}, [&](Strings& s) { kq::moveAfter(s, a, b); }, {b, a}},
        {"move a after a", {a, b}, [&](Strings& s) { kq::moveAfter(s, a, a); }, {a, b}},
        {"move z before a", {a, b}, [&](Strings& s) { kq::moveBefore(s, z, a); }, {a, b}},
        {"move a before z", {a, b}, [&](Strings& s) { kq::moveBefore(s, a, z); }, {a, b}},
        {"move first a of two", {a, b, a}, [&](Strings& s) { kq::moveAfter(s, a, b); }, {b, a, a}},
    };
    for (const auto& test : cases) {
        Strings array = test.start;
        test.op(array);
        EXPECT_EQ(array, test.expected) << test.name;
    }
}

// The arguments may be elements of the array being changed: they must still mean the values they held
// when the call began.
TEST(KqCollectionsTest, ArgumentsTakenFromTheArrayItself) {
    using Op = std::function<void(Strings&)>;
    struct Case {
        const char* name;
        Strings start;
        Op op;
        Strings expected;
    };
    // An argument such as s[0] may be a reference into the array. Once a is erased from a, b, c,
    // d, slot 0 holds b and slot 2 holds d, so reading the arguments again would move the wrong
    // element around the wrong pivot. An insertion may also reallocate the storage and leave such
    // references dangling. Both are avoided only if the values or positions are settled before the
    // first change.
    const std::vector<Case> cases{
        {"removeAll s[0]", {"a", "b", "a", "c"}, [](Strings& s) { kq::removeAll(s, s[0]); }, {"b", "c"}},
        {"removeAll s[2]", {"a", "b", "a", "c"}, [](Strings& s) { kq::removeAll(s, s[2]); }, {"b", "c"}},
        {"removeFirst s[2]", {"a", "b", "a"}, [](Strings& s) { kq::removeFirst(s, s[2]); }, {"b", "a"}},
        {"move s[0] before s[2]",
         {"a", "b", "c", "d"},
         [](Strings& s) { kq::moveBefore(s, s[0], s[2]); },
         {"b", "a", "c", "d"}},
        {"move s[0] after s[2]",
         {"a", "b", "c", "d"},
         [](Strings& s) { kq::moveAfter(s, s[0], s[2]); },
         {"b", "c", "a", "d"}},
        {"move s[3] before s[1]",
         {"a", "b", "c", "d"},
         [](Strings& s) { kq::moveBefore(s, s[3], s[1]); },
         {"a", "d", "b", "c"}},
        {"move s[3] after s[0]",
         {"a", "b", "c", "d"},
         [](Strings& s) { kq::moveAfter(s, s[3], s[0]); },
         {"a", "d", "b", "c"}},
        {"move s[1] after s[1]", {"a", "b"}, [](Strings& s) { kq::moveAfter(s, s[1], s[1]); }, {"a", "b"}},
        {"insert s[3] before s[0]",
         {"a", "b", "c", "d"},
         [](Strings& s) { kq::insertBefore(s, s[3], s[0]); },
         {"d", "a", "b", "c", "d"}},
        {"insert s[0] after s[3]",
         {"a", "b", "c", "d"},
         [](Strings& s) { kq::insertAfter(s, s[0], s[3]); },
         {"a", "b", "c", "d", "a"}},
    };
    for (const auto& test : cases) {
        Strings array = test.start;
        test.op(array);
        EXPECT_EQ(array, test.expected) << test.name;
    }
}

// Equal by its key only, so a move can show which of two equal elements is put back.
struct Tagged {
    int key;
    // Takes no part in equality; it only tells apart elements with the same key.
    std::string tag;
    bool operator==(const Tagged& other) const { return key == other.key; }
};

TEST(KqCollectionsTest, AMovePutsBackTheArraysOwnElement) {
    std::vector<Tagged> array{{1, "own"}, {2, "pivot"}};
    // The argument matches {1, "own"} by key, and the pivot is found by key as well despite its
    // empty tag. The element that ends up behind the pivot has to be the one taken out of the
    // array, not a copy of the argument.
    kq::moveAfter(array, Tagged{1, "argument"}, Tagged{2, ""});
    ASSERT_EQ(array.size(), 2u);
    EXPECT_EQ(array[1].tag, "own");
}

TEST(KqCollectionsTest, AveragesKindsAndKeys) {
    // An empty array averages to 0 instead of dividing by zero, and integers are divided as
    // doubles, so 1 and 2 give 1.5.
    EXPECT_EQ(kq::average(std::vector<std::int64_t>{}), 0.0);
    EXPECT_EQ(kq::average(std::vector<std::int64_t>{1, 2}), 1.5);
    EXPECT_EQ(kq::average(std::vector<double>{}), 0.0);
    EXPECT_EQ(kq::average(std::vector<double>{0.5, 1.0}), 0.75);
    // Summed as doubles: no integer overflow.
    const std::int64_t big = std::numeric_limits<std::int64_t>::max();
    EXPECT_DOUBLE_EQ(kq::average(std::vector<std::int64_t>{big, big}), static_cast<double>(big));

    const auto byLetter = kq::toDictionary(Strings{"apple", "avocado", "banana"},
                                           [](const std::string& s) { return s.substr(0, 1); });
    // When two items yield the same key the later one wins: "avocado" replaces "apple" under "a".
    EXPECT_EQ(byLetter, (std::unordered_map<std::string, std::string>{{"a", "avocado"}, {"b", "banana"}}));
    EXPECT_TRUE(kq::empty(byLetter).empty());

    const auto set = kq::setValue(std::vector<int>{3, 1, 3});
    EXPECT_EQ(set, (std::unordered_set<int>{1, 3}));
    auto array = kq::arrayValue(set);
    // An unordered set promises no order, so the array is sorted before comparing.
    std::sort(array.begin(), array.end());
    EXPECT_EQ(array, (std::vector<int>{1, 3}));
}

namespace {
// A minimal object to store in the table: its text appears in the table's listing, and its
// lifetime can be watched through a weak pointer.
class Box : public foundation::NSObject {
public:
    explicit Box(std::string text) : text_(std::move(text)) {}
    std::string description() const override { return text_; }

private:
    std::string text_;
};
}  // namespace

TEST(KqCollectionsTest, MapTableKeyedByTextHoldsValuesStrongly) {
    kq::MapTableStringKey<Box> table;
    EXPECT_EQ(table["k"], nullptr);
    // Watches the first box without keeping it alive. After the block below, the table is its only
    // owner, so finding it there proves that the table holds its values strongly.
    std::weak_ptr<Box> watched;
    {
        auto box = std::make_shared<Box>("one");
        watched = box;
        table.set("k", box);
    }
    ASSERT_NE(table["k"], nullptr);
    EXPECT_EQ(table["k"]->description(), "one");
    table.set("j", std::make_shared<Box>("two"));
    // The listing puts j ahead of k although k was set first, so it does not follow the order of
    // insertion.
    EXPECT_EQ(table.description(), "NSMapTable {\n[0] j -> two\n[1] k -> one\n}\n");
    // Setting null removes the entry and releases the box, which then expires. The count of 1 is j
    // alone, so looking up a missing key does not add one either.
    table.set("k", nullptr);
    EXPECT_EQ(table["k"], nullptr);
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(table.mapTable->count(), 1u);
}
