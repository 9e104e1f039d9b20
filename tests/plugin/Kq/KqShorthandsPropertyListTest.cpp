/*
 * Checks that dictionaries written as binary property lists come back unchanged, and that a
 * refused write leaves the disk as it was. Written bytes are read by the project's own reader and,
 * in several tests, by libplist as an independent judge, because an error shared by our writer and
 * reader would cancel out. The fixture supplies a temporary home, a target path inside it and a
 * capture of printed lines. Successful writes are expected to print nothing, and each refusal
 * prints one line with its reason.
 */
#include <gtest/gtest.h>
#include <plist/plist.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Kq/Classes/KqShorthands.h"
#include "foundation/BinaryPropertyListReader.h"
#include "foundation/PropertyList.h"
#include "support/LogCapture.h"
#include "support/TemporaryHome.h"

using foundation::Value;

namespace {

// Reads the raw bytes in binary mode. A file that cannot be opened gives an empty string, so a
// missing file fails the comparison that follows rather than throwing.
std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class KqWriteAsBinaryTest : public ::testing::Test {
protected:
    orvex::test::TemporaryHome home;
    orvex::test::LogCapture capture;
    // Initialised from home, so it has to stay declared after it.
    std::string path = home.path() + "/list.plist";
    // One entry for each basic kind except dates, which have tests of their own because libplist
    // reports them less exactly.
    Value::Dictionary dictionary{{"Name", Value("Orvex")},
                                 {"Count", Value(3)},
                                 {"Ratio", Value(0.5)},
                                 {"On", Value(true)},
                                 {"Items", Value(Value::Array{Value("a"), Value(1)})},
                                 {"Nested", Value(Value::Dictionary{{"k", Value("v")}})},
                                 {"Bytes", Value::data({1, 2, 3})}};
};

// libplist's reading of a binary list, as the XML text it writes of it; nullopt when it refuses it.
std::optional<std::string> libplistReading(const std::string& bytes) {
    // Starts null because that is how a refusal is recognised: the node is still null after the
    // call.
    plist_t node = nullptr;
    plist_from_bin(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &node);
    if (!node) return std::nullopt;
    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(node, &xml, &length);
    // Freed before the XML is checked, so that both ways out release the tree.
    plist_free(node);
    if (!xml) return std::nullopt;
    // The text is copied with its length before libplist's own buffer is released.
    std::string text(xml, length);
    plist_to_xml_free(xml);
    return text;
}

// The date libplist reads from a binary list holding one under "Date", in seconds since 2001.
std::optional<double> libplistDate(const std::string& bytes) {
    plist_t node = nullptr;
    plist_from_bin(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &node);
    if (!node) return std::nullopt;
    std::optional<double> date;
    plist_t item = plist_dict_get_item(node, "Date");
    // The type is checked first, so a missing entry or one of another kind gives nullopt instead
    // of a made-up time.
    if (item && plist_get_node_type(item) == PLIST_DATE) {
        std::int32_t seconds = 0, microseconds = 0;
        plist_get_date_val(item, &seconds, &microseconds);
        date = seconds + microseconds / 1e6;
    }
    plist_free(node);
    return date;
}

}  // namespace

// The format keeps a date as a 64-bit float of seconds since 2001: any date goes in exactly.
TEST_F(KqWriteAsBinaryTest, DatesAreWrittenExactlyAcrossTheWholeRange) {
    // Seconds relative to 2001, chosen where a detour would show. Passing through the 1970 epoch
    // would lose the last one: 5e-324 + 978307200 is exactly 978307200 in a double.
    const std::vector<std::pair<const char*, double>> dates{
        {"a quarter of a second past", 700000000.25},
        {"a microsecond before 2001", -0.000001},
        {"1905, before what 32 bits of seconds hold", -3000000000.0},
        {"2096, after what 32 bits of seconds hold", 3000000000.0},
        {"year 1", -63113904000.0},
        {"year 4001, with a fraction", 63113904000.5},
        {"the smallest fraction", 5e-324},
    };
    for (const auto& [label, seconds] : dates) {
        SCOPED_TRACE(label);
        // The same path is used for every row, so each round also overwrites the previous list.
        ASSERT_TRUE(kq::writeAsBinary(Value::Dictionary{{"Date", Value::date(seconds)}}, path));
        const std::string bytes = contents(path);
        std::string reason;
        auto read = foundation::BinaryPropertyListReader::read(bytes, &reason);
        ASSERT_TRUE(read) << reason;
        ASSERT_TRUE((*read)["Date"].dateValue());
        // Exact equality on purpose: the double has to survive bit for bit, not merely closely.
        EXPECT_EQ(*(*read)["Date"].dateValue(), seconds);
        // libplist hands dates out as 32-bit seconds and a count of microseconds that loses the sign
        // of a fraction: compare where that reaches.
        auto theirs = libplistDate(bytes);
        ASSERT_TRUE(theirs) << "libplist does not read a date";
        // Two rows pass this test, 700000000.25 and 5e-324. The upper limit stays below
        // 2147483647, the last second a signed 32-bit count can hold.
        if (seconds >= 0 && seconds < 2e9) {
            EXPECT_NEAR(*theirs, seconds, 1e-6);
        }
    }
    EXPECT_TRUE(capture.outputLines().empty());
}

// Past the signed 64-bit range the format holds an integer in 16 bytes, as the platform writes it.
TEST_F(KqWriteAsBinaryTest, AnUnsignedNumberPastTheSignedRangeIsWrittenWhole) {
    // Lies between 9223372036854775807, the signed maximum, and 18446744073709551615. Stored in
    // eight bytes it would read back as the negative number -6101065172474983726.
    const unsigned long long big = 12345678901234567890ull;
    ASSERT_TRUE(kq::writeAsBinary(Value::Dictionary{{"Big", Value(big)}}, path));
    const std::string bytes = contents(path);
    std::string reason;
    auto read = foundation::BinaryPropertyListReader::read(bytes, &reason);
    ASSERT_TRUE(read) << reason;
    EXPECT_EQ((*read)["Big"].unsignedInteger(), big);

    plist_t node = nullptr;
    plist_from_bin(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &node);
    ASSERT_TRUE(node) << "libplist refuses the list";
    plist_t item = plist_dict_get_item(node, "Big");
    std::uint64_t theirs = 0;
    // If the entry is missing or not an unsigned integer the value stays 0, and the comparison
    // after the cleanup fails.
    if (item && plist_get_node_type(item) == PLIST_UINT) plist_get_uint_val(item, &theirs);
    plist_free(node);
    EXPECT_EQ(theirs, big);
}

// Every kind, lengths past the short forms, texts past ASCII: our reader and libplist's read the same.
TEST_F(KqWriteAsBinaryTest, WhatIsWrittenReadsBackTheSameInOurReaderAndLibplists) {
    // Three hundred elements take the count past one byte, and with more than 255 objects in the
    // file the references between them need two bytes as well. Every seventh number is negative,
    // for example -700021 at i = 7.
    Value::Array many;
    for (int i = 0; i < 300; ++i)
        many.push_back(Value(i % 7 == 0 ? Value(-i * 100003LL) : Value(i * 1000003LL)));
    Value::Dictionary all = dictionary;
    // More than 65535 characters, so the length itself needs four bytes.
    all["Long text, past the short lengths"] = Value(std::string(70000, 'x'));
    // Text past ASCII is stored as UTF-16, where the emoji takes a surrogate pair. The ampersand
    // and angle brackets must also survive the XML that libplist writes.
    all["Unicode"] = Value("Ünïcode & 😀 <markup> ω");
    all["Empty"] = Value("");
    all["Many"] = Value(many);
    // Pairs on both sides of each integer width: one byte ends at 255, two at 65535, four at
    // 4294967295. The lowest value is written as a subtraction because its digits alone do not fit
    // a signed literal.
    all["Large numbers"] = Value(Value::Array{
        Value(255), Value(256), Value(65535), Value(65536), Value(4294967295LL), Value(4294967296LL),
        Value(-1), Value(-9223372036854775807LL - 1), Value(9223372036854775807LL)});
    all["Doubles"] = Value(Value::Array{Value(0.1), Value(-2.5e300), Value(1e-310)});
    all["Off"] = Value(false);
    // Without a fraction, because dates in XML property lists are written to the second and this
    // one has to compare equal after that detour.
    all["Whole-second date"] = Value::date(700000000.0);
    all["Empty collections"] = Value(Value::Array{Value(Value::Array{}), Value(Value::Dictionary{})});
    ASSERT_TRUE(kq::writeAsBinary(all, path));
    const std::string bytes = contents(path);
    std::string reason;
    auto ours = foundation::BinaryPropertyListReader::read(bytes, &reason);
    ASSERT_TRUE(ours) << reason;
    EXPECT_EQ(*ours, Value(all));

    // libplist's view returns as XML and goes through the project's XML parser, so both readings
    // end up as the same kind of value and can be compared directly.
    auto xml = libplistReading(bytes);
    ASSERT_TRUE(xml) << "libplist refuses the list";
    auto theirs = foundation::PropertyList::parse(*xml, &reason);
    ASSERT_TRUE(theirs) << reason;
    EXPECT_EQ(theirs->toValue(), Value(all));
}

TEST_F(KqWriteAsBinaryTest, WritesABinaryListThatReadsBack) {
    ASSERT_TRUE(kq::writeAsBinary(dictionary, path));
    const std::string bytes = contents(path);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(bytes.rfind("bplist00", 0), 0u);
    std::string reason;
    // The general parser is given the bytes without being told the format, so it has to recognise
    // the binary form itself.
    auto list = foundation::PropertyList::parse(bytes, &reason);
    ASSERT_TRUE(list) << reason;
    EXPECT_EQ(list->toValue(), Value(dictionary));
    EXPECT_TRUE(capture.outputLines().empty());

    // Writing again replaces the file as a whole.
    ASSERT_TRUE(kq::writeAsBinary(Value::Dictionary{{"Only", Value("this")}}, path));
    auto replaced = foundation::PropertyList::parse(contents(path), &reason);
    ASSERT_TRUE(replaced) << reason;
    // The second list is much shorter. The format keeps its trailer in the last 32 bytes, so any
    // tail left from the first list would be taken for the new one's.
    EXPECT_EQ(replaced->toValue(), Value(Value::Dictionary{{"Only", Value("this")}}));
}

TEST_F(KqWriteAsBinaryTest, ANonPropertyListValueIsRefusedAndNoFileIsMade) {
    // The last case hides the bad value inside an array, so the check has to go down into
    // containers.
    for (const Value& bad :
         {Value::null(), Value(std::make_shared<foundation::NSObject>()), Value(Value::Array{Value()})}) {
        Value::Dictionary withBad = dictionary;
        withBad["Bad"] = bad;
        EXPECT_FALSE(kq::writeAsBinary(withBad, path));
        // Nothing has been written to this path in this test, so even an empty or partial file
        // would show.
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    const auto lines = capture.outputLines();
    ASSERT_EQ(lines.size(), 3u);
    for (const auto& line : lines) {
        EXPECT_EQ(line.rfind("writeAsBinary(to:) ", 0), 0u) << line;
        // Each line must carry more than the member's name: a bare prefix would not tell the user
        // what was refused.
        EXPECT_GT(line.size(), std::string("writeAsBinary(to:) ").size()) << "the line carries the reason";
    }
}

TEST_F(KqWriteAsBinaryTest, AnUnwritablePathIsRefusedAndTheOldFileStays) {
    // The missing folders are not created on the way; the write simply fails.
    EXPECT_FALSE(kq::writeAsBinary(dictionary, home.path() + "/missing/folder/list.plist"));
    ASSERT_TRUE(kq::writeAsBinary(dictionary, path));
    const std::string before = contents(path);
    Value::Dictionary bad{{"Bad", Value::null()}};
    EXPECT_FALSE(kq::writeAsBinary(bad, path));
    // The refusal has to come before the existing file is opened for writing or replaced, or the
    // old contents would be lost.
    EXPECT_EQ(contents(path), before);
    // One line for each of the two refusals; the successful write between them adds none.
    EXPECT_EQ(capture.outputLines().size(), 2u);
}

TEST_F(KqWriteAsBinaryTest, ARelativePathIsTakenFromTheWorkingFolder) {
    const auto previous = std::filesystem::current_path();
    // The working folder belongs to the whole process. The result is kept in a variable and the
    // old folder restored before anything is checked, so later tests do not start inside a
    // temporary folder.
    std::filesystem::current_path(home.path());
    const bool written = kq::writeAsBinary(dictionary, "relative.plist");
    std::filesystem::current_path(previous);
    EXPECT_TRUE(written);
    EXPECT_EQ(contents(home.path() + "/relative.plist").rfind("bplist00", 0), 0u);
}

TEST_F(KqWriteAsBinaryTest, ADictionaryObjectIsWrittenTheSameWay) {
    // This overload takes a Value and has to look inside it: a dictionary is written as before,
    // while any other kind is refused with a line and leaves no file.
    EXPECT_TRUE(kq::writeAsBinary(Value(dictionary), path));
    EXPECT_EQ(contents(path).rfind("bplist00", 0), 0u);
    EXPECT_FALSE(kq::writeAsBinary(Value("no dictionary"), home.path() + "/other.plist"));
    EXPECT_FALSE(std::filesystem::exists(home.path() + "/other.plist"));
    ASSERT_EQ(capture.outputLines().size(), 1u);
    EXPECT_EQ(capture.outputLines()[0].rfind("writeAsBinary(to:) ", 0), 0u);
}
