/*
 * Checks how paths and URL texts become NSURL objects, and how bookmark data finds a file again
 * after it has moved. The BookmarkTest fixture creates one file in a temporary home; bookmarkOf
 * turns a path into bookmark data, and resolve turns the data back into a URL while reporting
 * staleness and errors through out-parameters. Between these two steps the tests move, hide or
 * replace the file. The count of open accesses belongs to the whole process, so it is compared
 * with a value taken beforehand.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "foundation/NSURL.h"
#include "foundation/PropertyList.h"
#include "support/TemporaryHome.h"
#include "support/WriteFile.h"

using foundation::NSError;
using foundation::NSURL;
using foundation::Value;

namespace {

namespace fs = std::filesystem;

constexpr unsigned long creation = foundation::NSURLBookmarkCreationWithSecurityScope |
                                   foundation::NSURLBookmarkCreationSecurityScopeAllowOnlyReadAccess;
constexpr unsigned long resolution = foundation::NSURLBookmarkResolutionWithSecurityScope;

using orvex::test::writeFile;

TEST(NSURLTest, FileURLsEscapeTheirPathAndSplitIt) {
    // Left unescaped, the # would start a fragment and cut the file name short. Only the URL text
    // is escaped; path() and the parts taken from it give the original characters back.
    auto url = NSURL::fileURLWithPath("/Users/me/My Files/Clock #2.qtz");
    EXPECT_TRUE(url->isFileURL());
    EXPECT_EQ(url->absoluteString(), "file:///Users/me/My%20Files/Clock%20%232.qtz");
    EXPECT_EQ(url->description(), url->absoluteString());
    EXPECT_EQ(url->path(), "/Users/me/My Files/Clock #2.qtz");
    EXPECT_EQ(url->lastPathComponent(), "Clock #2.qtz");
    EXPECT_EQ(url->pathExtension(), "qtz");
    EXPECT_EQ(url->host(), std::nullopt);
    // A leading dot belongs to the name and does not begin an extension.
    EXPECT_EQ(NSURL::fileURLWithPath("/a/.hidden")->pathExtension(), "");

    auto relative = NSURL::fileURLWithPath("Clock.qtz");
    // A relative path is completed with the current directory, so the URL holds an absolute one.
    EXPECT_EQ(relative->path(), (fs::current_path() / "Clock.qtz").string());
    auto folder = NSURL::fileURLWithPath("/tmp");
    // The folder exists on disk, and its URL text gains a closing slash. The path and the last
    // component leave that slash out.
    EXPECT_EQ(folder->absoluteString(), "file:///tmp/");
    EXPECT_EQ(folder->path(), "/tmp");
    EXPECT_EQ(folder->lastPathComponent(), "tmp");
}

TEST(NSURLTest, URLTextsAreParsedOrRefused) {
    auto url = NSURL::URLWithString("http://user@127.0.0.1:9802/api/v1/state?screen=1&sig=a%2Fb#top");
    ASSERT_TRUE(url);
    EXPECT_FALSE(url->isFileURL());
    EXPECT_EQ(url->scheme(), "http");
    EXPECT_EQ(url->host(), "127.0.0.1");
    EXPECT_EQ(url->port(), 9802);
    EXPECT_EQ(url->path(), "/api/v1/state");
    // The query keeps its escapes: decoded, a%2Fb would read as a/b. The path is decoded, as the
    // %20 check further down shows.
    EXPECT_EQ(url->query(), "screen=1&sig=a%2Fb");
    EXPECT_EQ(url->absoluteString(), "http://user@127.0.0.1:9802/api/v1/state?screen=1&sig=a%2Fb#top");

    auto v6 = NSURL::URLWithString("https://[::1]:8080/feed.xml");
    ASSERT_TRUE(v6);
    // The brackets only keep the address's colons apart from the port's, so host() drops them.
    EXPECT_EQ(v6->host(), "::1");
    EXPECT_EQ(v6->port(), 8080);
    EXPECT_EQ(v6->lastPathComponent(), "feed.xml");
    // No default port is filled in for the scheme; an absent port stays absent.
    EXPECT_EQ(NSURL::URLWithString("https://example.org")->port(), std::nullopt);
    // The scheme is compared without regard to case.
    EXPECT_TRUE(NSURL::URLWithString("FILE:///tmp/a%20b")->isFileURL());
    EXPECT_EQ(NSURL::URLWithString("FILE:///tmp/a%20b")->path(), "/tmp/a b");

    // Each text breaks one rule: nothing at all, a raw space, raw bytes outside ASCII, an escape
    // without hexadecimal digits, an escape cut short, a letter in the port, an unclosed bracket,
    // raw quotes. Each is refused outright and not repaired.
    for (const char* bad : {"", "http://exa mple.org/", "http://example.org/\xC3\xA9", "http://h/%zz",
                            "http://h/%4", "http://h:80x/", "http://[::1/", "http://h/\"q\""}) {
        EXPECT_EQ(NSURL::URLWithString(bad), nullptr) << bad;
    }
}

class BookmarkTest : public ::testing::Test {
  protected:
    // Must stay declared before original, whose initializer calls home.path(): members are built
    // in the order of declaration.
    orvex::test::TemporaryHome home;
    std::string original = home.path() + "/Compositions/Mine/Clock.qtz";

    BookmarkTest() { writeFile(original, "composition"); }

    // Failures are recorded with EXPECT because the ASSERT macros can only be used in functions
    // that return void.
    Value bookmarkOf(const std::string& path) {
        std::shared_ptr<NSError> error;
        Value data = NSURL::fileURLWithPath(path)->bookmarkDataWithOptions(creation, &error);
        EXPECT_EQ(error, nullptr);
        EXPECT_EQ(data.kind(), Value::Kind::Data);
        return data;
    }
    std::shared_ptr<NSURL> resolve(const Value& data, bool& stale, std::shared_ptr<NSError>& error) {
        return NSURL::URLByResolvingBookmarkData(data, resolution, nullptr, &stale, &error);
    }
};

TEST_F(BookmarkTest, FileInPlaceResolvesAsItIs) {
    Value data = bookmarkOf(original);
    // Starts out as the opposite of the expected answer, so the check below proves that resolving
    // wrote to it.
    bool stale = true;
    std::shared_ptr<NSError> error;
    auto url = resolve(data, stale, error);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->path(), original);
    EXPECT_FALSE(stale);
    EXPECT_TRUE(url->isSecurityScoped());
}

TEST_F(BookmarkTest, MovedFileIsFoundAndReportedStale) {
    Value data = bookmarkOf(original);
    // Moved within its folder's tree, then to a sibling tree, then with its folder gone.
    const std::vector<std::string> moves{
        home.path() + "/Compositions/Mine/Old/Clock renamed.qtz",
        home.path() + "/Elsewhere/Deep/er/Clock.qtz",
        home.path() + "/Clock.qtz",
    };
    std::string current = original;
    // The bookmark made at the first place is used in each round and never renewed. A rename keeps
    // the file's inode, which is among the fields that bookmark data carries, while the recorded
    // path no longer leads to the file.
    for (const auto& target : moves) {
        fs::create_directories(fs::path(target).parent_path());
        fs::rename(current, target);
        current = target;
        // The folder can only go once the file has left it; the first target still lies inside
        // Mine, and removing it then would delete the file.
        if (target == moves.back()) fs::remove_all(home.path() + "/Compositions/Mine");
        bool stale = false;
        std::shared_ptr<NSError> error;
        auto url = resolve(data, stale, error);
        ASSERT_TRUE(url) << target;
        EXPECT_EQ(url->path(), target);
        // Being stale is not a failure: the URL is returned and the error stays null.
        EXPECT_TRUE(stale);
        EXPECT_EQ(error, nullptr);
    }
}

TEST_F(BookmarkTest, DeletedOrUnreachableFileFailsWithAnError) {
    Value data = bookmarkOf(original);
    // A symbolic link inside the home leading to the file outside it is not followed.
    std::string outside = home.path() + "-outside";
    fs::create_directories(outside);
    // The bookmarked file still exists, but beside the home and not in it. The folder's path even
    // begins with the home's path as text, so comparing prefixes without a separator would take it
    // for part of the home.
    fs::rename(original, outside + "/Clock.qtz");
    fs::create_directory_symlink(outside, home.path() + "/link");
    // A new file under the old name is another file.
    writeFile(original, "another composition");

    bool stale = true;
    std::shared_ptr<NSError> error;
    EXPECT_EQ(resolve(data, stale, error), nullptr);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), foundation::NSCocoaErrorDomain);
    // The codes tell the failures apart: 4 when a bookmark's file is not found, 260 when a
    // bookmark is asked for a missing file, and 259, in the next test, when the data is no
    // bookmark.
    EXPECT_EQ(error->code(), 4);
    // The flag was preset to true, so it is cleared on failure as well.
    EXPECT_FALSE(stale);
    // This folder lies beside the temporary home, so the test has to remove it itself.
    fs::remove_all(outside);

    std::shared_ptr<NSError> missing;
    EXPECT_TRUE(NSURL::fileURLWithPath(home.path() + "/none.qtz")
                    ->bookmarkDataWithOptions(creation, &missing)
                    .isNil());
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->code(), 260);
}

TEST_F(BookmarkTest, DataThatIsNoBookmarkFailsWithAnError) {
    // Makes well-formed property lists, so the cases built with it get past parsing and fail on
    // their keys, their path or the types of their values.
    auto plist = [](const Value::Dictionary& d) {
        auto xml = *foundation::PropertyList::fromValue(Value(d), nullptr)->xml(nullptr);
        return Value::data(Value::Bytes(xml.begin(), xml.end()));
    };
    const std::vector<std::pair<const char*, Value>> notBookmarks{
        {"nil", Value()},
        {"text", Value("bookmark")},
        {"random bytes", Value::data({0x62, 0x70, 0x6c, 0x69, 0x73, 0x74, 0x30, 0x30, 0xff, 0x01})},
        {"empty data", Value::data(Value::Bytes{})},
        {"wrong keys", plist({{"Path", Value("/x")}})},
        {"relative path",
         plist(
             {{"OrvexBookmark", Value(1)}, {"Path", Value("x")}, {"Device", Value(1)}, {"Inode", Value(2)}})},
        {"texts for numbers", plist({{"OrvexBookmark", Value(1)},
                                     {"Path", Value("/x")},
                                     {"Device", Value("1")},
                                     {"Inode", Value("2")}})},
    };
    for (const auto& [label, data] : notBookmarks) {
        // Set again in each round, so each failing case has to clear it.
        bool stale = true;
        std::shared_ptr<NSError> error;
        EXPECT_EQ(resolve(data, stale, error), nullptr) << label;
        ASSERT_TRUE(error) << label;
        EXPECT_EQ(error->code(), 259) << label;
        EXPECT_FALSE(stale);
    }
    // Callers may pass no out-parameters at all.
    EXPECT_EQ(NSURL::URLByResolvingBookmarkData(Value("x"), resolution, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(BookmarkTest, SecurityScopedAccessIsCounted) {
    bool stale = false;
    std::shared_ptr<NSError> error;
    auto url = resolve(bookmarkOf(original), stale, error);
    ASSERT_TRUE(url);
    // Other tests in the same process may have changed this count, so only differences from it are
    // checked.
    int before = NSURL::openSecurityScopedAccessCount();

    url->stopAccessingSecurityScopedResource();  // never started: nothing to end
    EXPECT_EQ(url->securityScopedAccessCount(), 0);
    EXPECT_TRUE(url->startAccessingSecurityScopedResource());
    EXPECT_TRUE(url->startAccessingSecurityScopedResource());
    EXPECT_EQ(url->securityScopedAccessCount(), 2);
    EXPECT_EQ(NSURL::openSecurityScopedAccessCount(), before + 2);
    // Two starts are followed by three stops: the count goes 2, 1, 0 and stays at 0. A surplus
    // stop must not lower the process-wide count either, or it would cancel another URL's access.
    url->stopAccessingSecurityScopedResource();
    url->stopAccessingSecurityScopedResource();
    url->stopAccessingSecurityScopedResource();
    EXPECT_EQ(url->securityScopedAccessCount(), 0);
    EXPECT_EQ(NSURL::openSecurityScopedAccessCount(), before);

    // Plain file URLs are granted too when readable; missing files and other schemes are not.
    auto plain = NSURL::fileURLWithPath(original);
    EXPECT_TRUE(plain->startAccessingSecurityScopedResource());
    plain->stopAccessingSecurityScopedResource();
    // A refused start adds nothing to the count and needs no stop, as the last check confirms.
    EXPECT_FALSE(NSURL::fileURLWithPath(home.path() + "/none.qtz")->startAccessingSecurityScopedResource());
    EXPECT_FALSE(NSURL::URLWithString("http://127.0.0.1/")->startAccessingSecurityScopedResource());
    EXPECT_EQ(NSURL::openSecurityScopedAccessCount(), before);
}

}  // namespace
