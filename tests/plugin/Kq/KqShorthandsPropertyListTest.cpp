/*
 * Writes dictionaries as binary property lists into a temporary home and reads the files back. A
 * successful write returns true and prints nothing; a refused one returns false, prints one line
 * with a reason and leaves the target as it was. The fixture supplies the home folder, the output
 * capture, a target path and a sample dictionary, fresh for each test. Parsing the bytes again and
 * comparing values shows that the content survived, not just the header.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Kq/Classes/KqShorthands.h"
#include "foundation/PropertyList.h"
#include "support/LogCapture.h"
#include "support/TemporaryHome.h"

using foundation::Value;

namespace {

std::string contents(const std::string& path) {
    // Binary mode keeps the bytes unchanged. A missing file gives an empty string, so the header
    // checks fail on it.
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class KqWriteAsBinaryTest : public ::testing::Test {
protected:
    orvex::test::TemporaryHome home;
    orvex::test::LogCapture capture;
    // Members are initialized in the order they are declared, so home must stay above this line,
    // which uses its path.
    std::string path = home.path() + "/list.plist";
    // The entries mix text, numbers, a flag, raw bytes and nested containers, so one round trip
    // covers several encodings at once.
    Value::Dictionary dictionary{{"Name", Value("Orvex")},
                                 {"Count", Value(3)},
                                 {"Ratio", Value(0.5)},
                                 {"On", Value(true)},
                                 {"Items", Value(Value::Array{Value("a"), Value(1)})},
                                 {"Nested", Value(Value::Dictionary{{"k", Value("v")}})},
                                 {"Bytes", Value::data({1, 2, 3})}};
};

}  // namespace

TEST_F(KqWriteAsBinaryTest, WritesABinaryListThatReadsBack) {
    ASSERT_TRUE(kq::writeAsBinary(dictionary, path));
    const std::string bytes = contents(path);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(bytes.rfind("bplist00", 0), 0u);
    std::string reason;
    auto list = foundation::PropertyList::parse(bytes, &reason);
    ASSERT_TRUE(list) << reason;
    EXPECT_EQ(list->toValue(), Value(dictionary));
    EXPECT_TRUE(capture.outputLines().empty());

    // Writing again replaces the file as a whole.
    ASSERT_TRUE(kq::writeAsBinary(Value::Dictionary{{"Only", Value("this")}}, path));
    auto replaced = foundation::PropertyList::parse(contents(path), &reason);
    ASSERT_TRUE(replaced) << reason;
    EXPECT_EQ(replaced->toValue(), Value(Value::Dictionary{{"Only", Value("this")}}));
}

TEST_F(KqWriteAsBinaryTest, ANonPropertyListValueIsRefusedAndNoFileIsMade) {
    // Three kinds of bad value are tried: a null, a plain object, and an array holding a nil. The
    // last one shows that containers are checked inside as well.
    for (const Value& bad :
         {Value::null(), Value(std::make_shared<foundation::NSObject>()), Value(Value::Array{Value()})}) {
        // A copy is taken each time so that the fixture's dictionary stays valid and a single bad
        // entry is the cause of each refusal.
        Value::Dictionary withBad = dictionary;
        withBad["Bad"] = bad;
        EXPECT_FALSE(kq::writeAsBinary(withBad, path));
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    const auto lines = capture.outputLines();
    // One line per refused write, three in all.
    ASSERT_EQ(lines.size(), 3u);
    for (const auto& line : lines) {
        EXPECT_EQ(line.rfind("writeAsBinary(to:) ", 0), 0u) << line;
        EXPECT_GT(line.size(), std::string("writeAsBinary(to:) ").size()) << "the line carries the reason";
    }
}

TEST_F(KqWriteAsBinaryTest, AnUnwritablePathIsRefusedAndTheOldFileStays) {
    // Missing parent folders are not created; the write fails.
    EXPECT_FALSE(kq::writeAsBinary(dictionary, home.path() + "/missing/folder/list.plist"));
    ASSERT_TRUE(kq::writeAsBinary(dictionary, path));
    const std::string before = contents(path);
    Value::Dictionary bad{{"Bad", Value::null()}};
    // The file from the successful write is already there, so comparing its bytes shows that a
    // refused write doesn't truncate it first.
    EXPECT_FALSE(kq::writeAsBinary(bad, path));
    EXPECT_EQ(contents(path), before);
    // The missing folder and the bad value each print a line; the successful write between them
    // prints none.
    EXPECT_EQ(capture.outputLines().size(), 2u);
}

TEST_F(KqWriteAsBinaryTest, ARelativePathIsTakenFromTheWorkingFolder) {
    const auto previous = std::filesystem::current_path();
    // The working folder belongs to the whole process, so it is put back right after the call and
    // before any check. The result is held in a variable until then.
    std::filesystem::current_path(home.path());
    const bool written = kq::writeAsBinary(dictionary, "relative.plist");
    std::filesystem::current_path(previous);
    EXPECT_TRUE(written);
    EXPECT_EQ(contents(home.path() + "/relative.plist").rfind("bplist00", 0), 0u);
}

TEST_F(KqWriteAsBinaryTest, ADictionaryObjectIsWrittenTheSameWay) {
    EXPECT_TRUE(kq::writeAsBinary(Value(dictionary), path));
    EXPECT_EQ(contents(path).rfind("bplist00", 0), 0u);
    // This overload takes any value, so it has to refuse one that isn't a dictionary, with the
    // same kind of printed line and no file made.
    EXPECT_FALSE(kq::writeAsBinary(Value("no dictionary"), home.path() + "/other.plist"));
    EXPECT_FALSE(std::filesystem::exists(home.path() + "/other.plist"));
    ASSERT_EQ(capture.outputLines().size(), 1u);
    EXPECT_EQ(capture.outputLines()[0].rfind("writeAsBinary(to:) ", 0), 0u);
}
