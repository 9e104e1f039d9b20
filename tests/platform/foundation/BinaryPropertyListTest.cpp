/*
 * Feeds hand-encoded binary property lists to the reader and checks either the value that comes
 * back or the reason for the refusal. The encoders at the top each give the bytes of one object,
 * and binaryList joins a vector of them into a list where a reference is an index into that vector
 * and object 0 is the top. The tests then go from round trips and single encodings to shared
 * objects, damaged input and lists that expand too far. Where the tree parser is called too, it
 * must agree with the reader or add a refusal of its own.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/BinaryPropertyListReader.h"
#include "foundation/PropertyList.h"
#include "support/HostileInputs.h"

using foundation::BinaryPropertyListReader;
using foundation::PropertyList;
using foundation::Value;
using orvex::test::binaryList;

namespace {

// Encoders for hand-written objects, references one byte wide unless a test says otherwise.
std::string marker(int type, std::size_t length) {
    std::string out;
    // Lengths up to 14 fit in the low half of the marker byte; 15 there means that the length
    // follows as an integer object.
    if (length < 15) {
        out += static_cast<char>(type | static_cast<int>(length));
    } else {
        out += static_cast<char>(type | 0x0F);
        // 0x11 heads a two-byte integer, high byte first, so a length of 20 gives 0x11 0x00 0x14.
        // Lengths must stay below 65536, since higher bits are not written.
        out += {'\x11', static_cast<char>(length >> 8), static_cast<char>(length & 0xFF)};
    }
    return out;
}
std::string ascii(const std::string& text) {
    return marker(0x50, text.size()) + text;
}
// Uses eight bytes whatever the value, high byte first: -2 becomes 0x13, seven bytes of 0xFF, then
// 0xFE.
std::string integer(std::int64_t value) {
    std::string out = "\x13";
    for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
    return out;
}
// The count goes into the marker and may differ from refs.size(), because a dictionary counts
// pairs but lists two references for each. The width must be the one given to binaryList, as a
// reference does not state its own size.
std::string references(int type, const std::vector<std::size_t>& refs, std::size_t count, int width = 1) {
    std::string out = marker(type, count);
    for (auto ref : refs) {
        // High byte first: at a width of 2, reference 1002 becomes 0x03 0xEA.
        for (int shift = 8 * (width - 1); shift >= 0; shift -= 8)
            out += static_cast<char>((ref >> shift) & 0xFF);
    }
    return out;
}
std::string array(const std::vector<std::size_t>& refs, int width = 1) {
    return references(0xA0, refs, refs.size(), width);
}
// The references to the keys come first, then those to the values in the same order, so both
// vectors need the same length. Keys {1} and values {2} give 0xD1 0x01 0x02.
std::string dictionary(const std::vector<std::size_t>& keys, const std::vector<std::size_t>& values) {
    std::vector<std::size_t> refs(keys);
    refs.insert(refs.end(), values.begin(), values.end());
    return references(0xD0, refs, keys.size());
}
// Reverses the bytes as they lie in memory, which gives big-endian order on a little-endian host.
std::string bigEndian(const void* bytes, std::size_t size) {
    std::string out(static_cast<const char*>(bytes), size);
    return std::string(out.rbegin(), out.rend());
}

std::optional<Value> read(const std::string& list, std::string* reason = nullptr) {
    return BinaryPropertyListReader::read(list, reason);
}

TEST(BinaryPropertyListTest, ValuesOfEveryKindAreWrittenAndReadBack) {
    Value::Array many;
    // Forty elements are more than a marker byte can count, and the values run from 0 to 39000117,
    // so small and wide integers both occur.
    for (int i = 0; i < 40; ++i) many.push_back(Value(i * 1000003LL));
    const Value value(Value::Dictionary{
        {"Flag", Value(true)},
        {"Off", Value(false)},
        {"Integer", Value(42)},
        {"Negative", Value(-9000000000LL)},
        {"Double", Value(0.1)},
        {"Text", Value("Ünïcode & 😀 <markup>")},
        {"Long text", Value(std::string(300, 'x'))},
        {"Empty text", Value("")},
        {"Data", Value::data({0, 1, 2, 0xFF})},
        {"Date", Value::date(700000000.0)},
        {"Many", Value(many)},
        {"Nested", Value(Value::Dictionary{{"Same", Value(many)}, {"", Value(Value::Array{})}})},
    });
    std::string reason;
    auto bytes = PropertyList::fromValue(value, &reason)->binary(&reason);
    ASSERT_TRUE(bytes) << reason;
    EXPECT_TRUE(BinaryPropertyListReader::isBinary(*bytes));
    // The bytes are read by two routes, through the tree and straight into a Value, and both must
    // give back the starting value.
    auto tree = PropertyList::parse(*bytes, &reason);
    ASSERT_TRUE(tree) << reason;
    EXPECT_EQ(tree->toValue(), value);
    EXPECT_EQ(read(*bytes), value);
}

TEST(BinaryPropertyListTest, ObjectsOfEveryEncodingDecode) {
    const float half = 0.5f;
    const double date = 700000000.25;
    // Each case lists its objects by index, the top one first. Literals with a NUL byte carry an
    // explicit length, or they would end early. One- and four-byte integers are unsigned, so 0xFF
    // is 255, while eight bytes are signed. UTF-16 lengths count code units: é and a surrogate
    // pair make 3, hence 0x63 and six bytes.
    const std::vector<std::tuple<const char*, std::vector<std::string>, Value>> cases{
        {"null and flags",
         {array({1, 2, 3}), std::string(1, '\0'), "\x09", "\x08"},
         Value(Value::Array{Value::null(), true, false})},
        {"one-byte integer, unsigned", {"\x10\xff"}, Value(255)},
        {"two-byte integer", {std::string("\x11\x01\x00", 3)}, Value(256)},
        {"four-byte integer, unsigned", {std::string("\x12\xff\xff\xff\xff", 5)}, Value(4294967295LL)},
        {"eight-byte integer, signed", {integer(-2)}, Value(-2)},
        {"sixteen-byte negative integer",
         {std::string("\x14") + std::string(15, '\xff') + "\xfe"},
         Value(-2)},
        {"single-precision real", {std::string("\x22") + bigEndian(&half, 4)}, Value(0.5)},
        {"date", {std::string("\x33") + bigEndian(&date, 8)}, Value::date(date)},
        {"UTF-16 text with a pair of surrogates",
         {std::string("\x63\x00\xe9\xd8\x3d\xde\x00", 7)},
         Value("é😀")},
        {"text with a long length", {ascii(std::string(20, 'a'))}, Value(std::string(20, 'a'))},
        {"data", {std::string("\x42\x00\x01", 3)}, Value::data(Value::Bytes{0, 1})},
        {"dictionary",
         {dictionary({1}, {2}), ascii("key"), integer(7)},
         Value(Value::Dictionary{{"key", Value(7)}})},
    };
    for (const auto& [label, objects, expected] : cases) {
        std::string reason;
        auto value = read(binaryList(objects), &reason);
        ASSERT_TRUE(value) << label << ": " << reason;
        EXPECT_EQ(*value, expected) << label;
        // Checked apart from equality, so that a real read as an integer fails here even if the
        // two values compare equal.
        EXPECT_EQ(value->kind(), expected.kind()) << label;
    }
}

// Writers share equal objects: a list refers to one object many times and must read as it is meant.
TEST(BinaryPropertyListTest, SharedObjectsAreDecodedOnceAndShared) {
    // Object 0: a dictionary of 1000 keys all naming object 1001, an array of 100 references to 1002.
    std::vector<std::string> objects(1003);
    std::vector<std::size_t> keys, values;
    // Keys take objects 1 to 1000 and each value refers to object 1001. Indexes above 255 do not
    // fit one byte, hence the width of 2 throughout this test.
    for (std::size_t i = 1; i <= 1000; ++i) {
        objects[i] = ascii(std::string("k").append(std::to_string(i)));
        keys.push_back(i);
        values.push_back(1001);
    }
    objects[1001] = array(std::vector<std::size_t>(100, 1002), 2);
    objects[1002] = ascii("shared");
    // dictionary() writes one-byte references, so the top object is built here: 2000 references
    // under a count of 1000.
    objects[0] = references(
        0xD0,
        [&] {
            std::vector<std::size_t> refs(keys);
            refs.insert(refs.end(), values.begin(), values.end());
            return refs;
        }(),
        keys.size(), 2);
    std::string reason;
    // Spelled out, this is 1000 times 100 texts from 1003 objects, and the limits on expansion
    // must still let it through.
    auto value = read(binaryList(objects, 2), &reason);
    ASSERT_TRUE(value) << reason;
    ASSERT_EQ(value->dictionary()->size(), 1000u);
    EXPECT_EQ((*value)["k1"].array(), (*value)["k1000"].array());
    EXPECT_EQ((*value)["k500"], Value(Value::Array(100, Value("shared"))));
}

TEST(BinaryPropertyListTest, ListsPastTheLimitsOrMalformedAreRefusedWithAReason) {
    // Each array holds one reference to the next object, so n arrays and the final integer make n
    // + 1 levels. At 256 arrays the last reference is 256, which needs two bytes.
    auto nested = [](int levels) {
        std::vector<std::string> objects;
        for (int i = 0; i < levels; ++i) objects.push_back(array({static_cast<std::size_t>(i + 1)}, 2));
        objects.push_back(integer(1));
        return binaryList(objects, 2);
    };
    // The length, 0x100000, is too large for marker(), so the header is written by hand with an
    // eight-byte integer. It must equal the 2^20 bytes of data that follow.
    const std::string megabyte = std::string("\x4f\x13") +
                                 std::string("\x00\x00\x00\x00\x00\x10\x00\x00", 8) +
                                 std::string(std::size_t{1} << 20, 'x');
    const std::string good = binaryList({array({1}), integer(1)});
    // Each list comes with words its reason must contain. The 128-bit integer is 2^64, just past
    // what 64 bits hold. The text marked 0x5E promises 14 characters and brings 3; its literal is
    // split because "\x5eabc" would be read as one long hex escape.
    const std::vector<std::tuple<const char*, std::string, const char*>> refused{
        {"2^40 values through shared references", orvex::test::exponentialBinaryList(), "too many values"},
        {"a megabyte of data referred to a hundred times",
         binaryList({array(std::vector<std::size_t>(100, 1)), megabyte}), "too many bytes"},
        {"257 levels", nested(256), "nested too deeply"},
        {"an array that contains itself", binaryList({array({1}), array({0})}), "contains itself"},
        {"a UID", binaryList({array({1}), "\x80\x01"}), "UID"},
        {"a set", binaryList({"\xc1\x01", integer(1)}), "set"},
        {"a key that is not a text", binaryList({dictionary({1}, {1}), integer(1)}),
         "key that is not a text"},
        {"a lone surrogate", binaryList({std::string("\x61\xd8\x3d", 3)}), "not valid UTF-16"},
        {"a 128-bit integer",
         binaryList(
             {std::string("\x14") + std::string(7, '\0') + std::string("\x01") + std::string(8, '\0')}),
         "out of range"},
        {"a reference past the objects", binaryList({array({5}), integer(1)}), "damaged"},
        {"a text running into the offset table",
         binaryList({"\x5e"
                     "abc"}),
         "damaged"},
        {"a cut trailer", good.substr(0, good.size() - 1), "damaged"},
        {"only the header", "bplist00", "damaged"},
    };
    for (const auto& [label, bytes, why] : refused) {
        std::string reason;
        EXPECT_FALSE(read(bytes, &reason)) << label;
        EXPECT_NE(reason.find(why), std::string::npos) << label << ": " << reason;
        // And files of either use say so.
        std::string parseReason;
        EXPECT_FALSE(PropertyList::parse(bytes, &parseReason)) << label;
        // The tree parser has to pass on the reader's reason word for word.
        EXPECT_EQ(parseReason, reason) << label;
    }
    // 256 levels are still fine.
    std::string reason;
    // 255 arrays and the integer: the deepest list that is accepted, one level short of the
    // refused one above.
    EXPECT_TRUE(read(nested(255), &reason)) << reason;
    EXPECT_TRUE(PropertyList::parse(nested(255), &reason)) << reason;
}

// Sharing lets a few hundred bytes stand for a million values, which every later write would spell
// out: a list may expand only to a small multiple of its own size.
TEST(BinaryPropertyListTest, ListsThatExpandFarBeyondTheirSizeAreRefused) {
    // `levels` arrays that each refer twice to the next, then one integer: 2^levels leaves.
    auto doubling = [](int levels) {
        std::vector<std::string> objects;
        // Each array takes three bytes, yet doubles the leaves: 16 of them and one integer stand
        // for 65536 values.
        for (int i = 0; i < levels; ++i)
            objects.push_back(array({static_cast<std::size_t>(i + 1), static_cast<std::size_t>(i + 1)}));
        objects.push_back(integer(1));
        return binaryList(objects);
    };
    // 0xFFFF is the longest length a two-byte integer can state. Used 600 times, the data comes to
    // about 39 million bytes.
    const std::string kilobytes = std::string("\x4f\x11\xff\xff") + std::string(0xFFFF, 'x');
    const std::vector<std::tuple<const char*, std::string, const char*>> refused{
        {"2^16 leaves from 16 arrays", doubling(16), "too many values"},
        {"64 kB of data used 600 times", binaryList({array(std::vector<std::size_t>(600, 1), 1), kilobytes}),
         "too many bytes"},
    };
    for (const auto& [label, bytes, why] : refused) {
        std::string reason;
        EXPECT_FALSE(read(bytes, &reason)) << label << ": " << bytes.size() << " bytes";
        EXPECT_NE(reason.find(why), std::string::npos) << label << ": " << reason;
    }
    // Leaves used many times are what writers share: each use costs a reference in the file.
    const std::vector<std::tuple<const char*, std::string, std::size_t>> accepted{
        {"one text used 10,000 times",
         binaryList({array(std::vector<std::size_t>(10000, 1), 2), ascii("/a/Clock.qtz")}, 2), 10000},
        {"2^4 leaves from 4 arrays", doubling(4), 2},
    };
    for (const auto& [label, bytes, topCount] : accepted) {
        std::string reason;
        auto value = read(bytes, &reason);
        ASSERT_TRUE(value) << label << ": " << reason;
        // Compares the length of the top array, not the number of leaves: four doubling arrays
        // have 16 leaves but a top array of 2.
        EXPECT_EQ(value->array()->size(), topCount) << label;
    }
}

// These lists are well formed, and the reader does decode a null; it is the tree that has no place
// for such values.
TEST(BinaryPropertyListTest, WhatATreeCannotHoldIsRefusedWhenParsed) {
    std::string reason;
    EXPECT_FALSE(PropertyList::parse(binaryList({array({1}), std::string(1, '\0')}), &reason));
    EXPECT_EQ(reason, "null is not a property-list value");
    // Three characters with a NUL in the middle. The explicit length keeps the literal from ending
    // there, and the split keeps the "a" out of the hex escape.
    EXPECT_FALSE(PropertyList::parse(binaryList({std::string("\x53"
                                                             "a\0b",
                                                             4)}),
                                     &reason));
    EXPECT_EQ(reason, "a text holds a NUL character");
}

}  // namespace
