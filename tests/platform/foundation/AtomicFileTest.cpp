/*
 * Writes real files below a temporary home, then checks their content, permission bits, links and
 * the names left in the folder. Each test gets its own work folder from the fixture, acts through
 * the static functions of AtomicFile and inspects the disk with small helpers. Whole folders are
 * listed because a leftover temporary file would not show in the content of the written file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/AtomicFile.h"
#include "support/TemporaryHome.h"

using foundation::AtomicFile;
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string too, so an expected "" does not by itself
// prove that the file exists.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Follows links, so a link gives the bits of its target. EXPECT is used because a failing ASSERT
// returns no value, which a function with a result cannot do; if stat fails, the zeroed struct
// gives 0.
mode_t permissionsOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

// Every name in a folder, so a test sees any temporary file left behind.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    // Directory order is unspecified, so the names are sorted to compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

class AtomicFileTest : public ::testing::Test {
protected:
    orvex::test::TemporaryHome home;
    // Must stay below home: members are initialised in declaration order and this one reads
    // home.path().
    fs::path root = fs::path(home.path()) / "work";
    AtomicFileTest() { fs::create_directories(root); }
};

TEST_F(AtomicFileTest, NewFileGetsItsModeAndAnExistingOneKeepsItsOwn) {
    fs::path file = root / "out.bin";
    // The length is given because the NUL would otherwise end the text after one byte.
    std::string bytes("a\0b\xff", 4);
    std::string reason;
    ASSERT_TRUE(AtomicFile::write(file, bytes, 0640, &reason)) << reason;
    EXPECT_EQ(readFile(file), bytes);
    EXPECT_EQ(permissionsOf(file), 0640u);

    ::chmod(file.c_str(), 0604);
    // The mode argument counts only for a new file: 0600 is passed, yet the file stays at 0604. An
    // empty text must still replace the four old bytes.
    ASSERT_TRUE(AtomicFile::write(file, "", 0600, &reason)) << reason;
    EXPECT_EQ(readFile(file), "");
    EXPECT_EQ(permissionsOf(file), 0604u);
    EXPECT_EQ(namesIn(root), std::vector<std::string>{"out.bin"});
}

// Dotfile managers keep the real file elsewhere and link to it: the link must survive a write.
TEST_F(AtomicFileTest, SymbolicLinksAreWrittenThroughAndStay) {
    fs::create_directories(root / "dotfiles" / "nested");
    fs::create_directories(root / "config");
    fs::path target = root / "dotfiles" / "nested" / "settings.plist";
    std::ofstream(target) << "old";
    ::chmod(target.c_str(), 0600);
    // An absolute link to a relative link to the file.
    fs::create_symlink("nested/settings.plist", root / "dotfiles" / "relative.plist");
    // The path leads from config/settings.plist to dotfiles/relative.plist, whose relative target
    // counts from its own folder, dotfiles. Counted from config it would name nothing.
    fs::create_symlink(root / "dotfiles" / "relative.plist", root / "config" / "settings.plist");

    std::string reason;
    ASSERT_TRUE(AtomicFile::write(root / "config" / "settings.plist", "new", 0644, &reason)) << reason;
    EXPECT_TRUE(fs::is_symlink(root / "config" / "settings.plist"));
    EXPECT_TRUE(fs::is_symlink(root / "dotfiles" / "relative.plist"));
    EXPECT_EQ(readFile(target), "new");
    EXPECT_EQ(permissionsOf(target), 0600u);
    EXPECT_EQ(AtomicFile::writtenPath(root / "config" / "settings.plist"),
              (root / "dotfiles" / "nested" / "settings.plist").string());
    EXPECT_EQ(namesIn(root / "dotfiles" / "nested"), std::vector<std::string>{"settings.plist"});

    // A dangling link makes the file it names.
    fs::create_symlink(root / "dotfiles" / "later.plist", root / "config" / "later.plist");
    ASSERT_TRUE(AtomicFile::write(root / "config" / "later.plist", "made", 0644, &reason)) << reason;
    EXPECT_TRUE(fs::is_symlink(root / "config" / "later.plist"));
    EXPECT_EQ(readFile(root / "dotfiles" / "later.plist"), "made");
}

TEST_F(AtomicFileTest, RefusalsLeaveTheOldFileAndNoTemporaryFile) {
    fs::create_directories(root / "folder");
    fs::create_symlink(root / "loop-b", root / "loop-a");
    fs::create_symlink(root / "loop-a", root / "loop-b");
    // Each path comes with a fragment its reason must contain, so a refusal for another cause
    // fails too.
    const std::vector<std::pair<fs::path, const char*>> refused{
        {root / "folder", "not a regular file"},
        {root / "loop-a", "symbolic links"},
        {root / "missing" / "file", "No such file"},
    };
    // Taken after the setup, so the later comparison also shows that the parent folder "missing"
    // was not created.
    auto before = namesIn(root);
    for (const auto& [path, why] : refused) {
        std::string reason;
        EXPECT_FALSE(AtomicFile::write(path, "x", 0644, &reason)) << path;
        EXPECT_NE(reason.find(why), std::string::npos) << path << ": " << reason;
    }
    EXPECT_EQ(namesIn(root), before);
    EXPECT_TRUE(namesIn(root / "folder").empty());
}

TEST_F(AtomicFileTest, StaleTemporaryFilesOfThatFileAloneAreRemoved) {
    fs::create_directories(root / "real");
    // The link dangles until the loop makes its target. The temporary names lie beside the real
    // file, so the cleanup has to resolve the link to find them.
    fs::create_symlink(root / "real" / "a.plist", root / "a.plist");
    for (const char* name : {".a.plist.tmp-AAAAAA", ".b.plist.tmp-BBBBBB", "a.plist"}) {
        std::ofstream(root / "real" / name) << "x";
    }
    AtomicFile::removeStaleTemporaryFiles(root / "a.plist");
    EXPECT_EQ(namesIn(root / "real"), (std::vector<std::string>{".b.plist.tmp-BBBBBB", "a.plist"}));
}

}  // namespace
