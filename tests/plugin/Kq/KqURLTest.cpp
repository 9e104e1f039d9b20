/*
 * Checks the URL helpers that detect aliases, resolve them and read resource values, against real
 * files in a temporary home. Symbolic links play the part of Finder aliases. Besides the results,
 * the tests pin what each helper prints: success is silent, and most failures print one line per
 * call, so the number of captured lines shows which calls complained.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Kq/Classes/KqURL.h"
#include "support/LogCapture.h"
#include "support/TemporaryHome.h"

using foundation::NSURL;
using orvex::test::LogCapture;

namespace {

class KqURLTest : public ::testing::Test {
protected:
    // The members are initialized before this body runs, so the home folder already exists when
    // the files are created in it.
    KqURLTest() {
        std::ofstream(folder + "/plain.txt") << "x";
        std::filesystem::create_directory(folder + "/dir");
        std::filesystem::create_symlink(folder + "/plain.txt", folder + "/alias");
        // The target is relative and is looked up in the link's own folder, which makes a chain of
        // two links: alias-of-alias, alias, plain.txt.
        std::filesystem::create_symlink("alias", folder + "/alias-of-alias");
        std::filesystem::create_directory_symlink(folder + "/dir", folder + "/dir-alias");
        // The target exists while the link is made and is removed afterwards, which leaves a link
        // that points nowhere.
        std::ofstream(folder + "/gone.txt") << "y";
        std::filesystem::create_symlink(folder + "/gone.txt", folder + "/dangling");
        std::filesystem::remove(folder + "/gone.txt");
    }
    std::shared_ptr<NSURL> url(const std::string& name) {
        return NSURL::fileURLWithPath(folder + "/" + name);
    }
    // Resolves every link in the path, so the comparison holds even if the temporary folder is
    // itself reached through a link. std::filesystem::canonical throws if the path does not exist,
    // so use it only for existing names.
    std::string canonical(const std::string& name) {
        return std::filesystem::canonical(folder + "/" + name).string();
    }

    orvex::test::TemporaryHome home;
    // Has to stay below home, because members are initialized in the order of their declaration
    // and this one reads it.
    std::string folder = home.path();
    LogCapture capture;
};

}  // namespace

TEST_F(KqURLTest, APlainFileIsNoAliasAndPrintsNothing) {
    EXPECT_FALSE(kq::isAlias(*url("plain.txt")));
    EXPECT_EQ(kq::aliasOriginal(*url("plain.txt")), nullptr);
    EXPECT_EQ(kq::aliasOriginalPath(*url("plain.txt")), std::nullopt);
    EXPECT_EQ(kq::isDirectory(*url("plain.txt")), false);
    EXPECT_TRUE(capture.outputLines().empty());
}

TEST_F(KqURLTest, SymbolicLinksStandForAliasesAndResolveToTheirTargets) {
    for (const char* name : {"alias", "alias-of-alias"}) {
        EXPECT_TRUE(kq::isAlias(*url(name))) << name;
        ASSERT_NE(kq::aliasOriginal(*url(name)), nullptr) << name;
        EXPECT_EQ(kq::aliasOriginal(*url(name))->path(), canonical("plain.txt"));
        EXPECT_EQ(kq::aliasOriginalPath(*url(name)), canonical("plain.txt"));
        EXPECT_EQ(kq::resolveFinderAlias(*url(name)), canonical("plain.txt"));
    }
    EXPECT_TRUE(kq::isAlias(*url("dir-alias")));
    EXPECT_EQ(kq::isDirectory(*url("dir-alias")), false) << "a link describes itself";
    EXPECT_EQ(kq::resolveFinderAlias(*url("dir-alias")), canonical("dir"));
    EXPECT_TRUE(capture.outputLines().empty());
}

TEST_F(KqURLTest, AnAliasWhoseTargetIsGonePrintsTheResolveFailure) {
    auto dangling = url("dangling");
    // The link itself is there, so it still counts as an alias and this call prints nothing; the
    // two lines below come from the two attempts to resolve it.
    EXPECT_TRUE(kq::isAlias(*dangling));
    EXPECT_EQ(kq::aliasOriginal(*dangling), nullptr);
    EXPECT_EQ(kq::aliasOriginalPath(*dangling), std::nullopt);
    const auto lines = capture.outputLines();
    ASSERT_EQ(lines.size(), 2u);
    const std::string head =
        "Couldn't resolve alias: \n" + dangling->absoluteString() + " \nError: \nError Domain=";
    // rfind with position 0 can match only at the start, so this asks whether the line begins with
    // head.
    EXPECT_EQ(lines[0].rfind(head, 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind(head, 0), 0u) << lines[1];
    EXPECT_NE(lines[0].find("dangling"), std::string::npos);
    const std::string trailer = "\naliasOriginal";
    EXPECT_EQ(lines[0].substr(lines[0].size() - trailer.size()), trailer);
    // Both lines report the same error, and only the one from aliasOriginal ends with its name.
    // With that ending cut off they must be identical.
    EXPECT_EQ(lines[0].substr(0, lines[0].size() - trailer.size()), lines[1]);
}

TEST_F(KqURLTest, DirectoriesAndMissingPaths) {
    EXPECT_EQ(kq::isDirectory(*url("dir")), true);
    EXPECT_TRUE(capture.outputLines().empty());

    auto missing = url("missing");
    // An unreadable path gives no answer at all, which callers can tell from the false of a plain
    // file.
    EXPECT_EQ(kq::isDirectory(*missing), std::nullopt);
    ASSERT_EQ(capture.outputLines().size(), 1u);
    EXPECT_EQ(
        capture.outputLines()[0],
        "\u274C\U0001F511 Error retrieving keys The file \u201Cmissing\u201D couldn\u2019t be opened because "
        "there is no such file.");

    EXPECT_FALSE(kq::isAlias(*missing));
    EXPECT_EQ(kq::aliasOriginal(*missing), nullptr);
    EXPECT_EQ(kq::resolveFinderAlias(*missing), std::nullopt);
    // Each of the three calls above adds one line. The first element is taken from the output
    // itself because its text was checked before.
    EXPECT_EQ(capture.outputLines(),
              (std::vector<std::string>{capture.outputLines()[0], "\u274C Error validating alias",
                                        "\u274C Error validating alias", "\u274C Error validating alias"}));
}

TEST_F(KqURLTest, ResourceValuesAndErrorPrintNothing) {
    auto missing = kq::resourceValuesAndError(*url("missing"), {foundation::NSURLIsDirectoryKey});
    EXPECT_FALSE(missing.values);
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(missing.error->domain(), foundation::NSCocoaErrorDomain);
    // 260 is Cocoa's code for reading a file that does not exist.
    EXPECT_EQ(missing.error->code(), 260);

    auto found = kq::resourceValuesAndError(
        *url("alias"), {foundation::NSURLIsAliasFileKey, foundation::NSURLIsSymbolicLinkKey});
    ASSERT_TRUE(found.values);
    EXPECT_EQ(found.error, nullptr);
    EXPECT_EQ(found.values->isAliasFile, true);
    EXPECT_EQ(found.values->isSymbolicLink, true);
    // A key that was not requested stays empty instead of false, so an empty value says nothing
    // about the file.
    EXPECT_EQ(found.values->isDirectory, std::nullopt) << "not asked for";

    // A web address has no file resource values, so the request yields none, and this too stays
    // silent.
    auto web = NSURL::URLWithString("https://example.org/x");
    EXPECT_FALSE(kq::resourceValuesAndError(*web, {foundation::NSURLIsDirectoryKey}).values);
    EXPECT_TRUE(capture.outputLines().empty());
}
