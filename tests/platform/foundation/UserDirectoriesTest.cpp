/*
 * Checks two file helpers inside a temporary home: how UserDirectories::desktop reads the desktop
 * folder from user-dirs.dirs, and how AtomicFile::replace treats a symbolic link. Each test makes
 * its own TemporaryHome first and takes its paths from it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/AtomicFile.h"
#include "foundation/UserDirectories.h"
#include "support/TemporaryHome.h"

namespace {

TEST(UserDirectories, DesktopIsTheFolderUserDirsNames) {
    orvex::test::TemporaryHome home;
    std::filesystem::create_directories(home.configDir());
    struct Case {
        std::string line, desktop;
    };
    // A usable line has the exact key and a closed, quoted path that is absolute or starts with
    // $HOME; spaces around the parts are allowed. The other lines fall back to Desktop in the home
    // folder.
    for (const Case& c : {Case{"", home.path() + "/Desktop"},
                          Case{"XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"", home.path() + "/Schreibtisch"},
                          Case{"  XDG_DESKTOP_DIR = \"/srv/desk\"", "/srv/desk"},
                          Case{"XDG_DESKTOP_DIR=\"$HOME\"", home.path()},
                          Case{"XDG_DESKTOP_DIR=\"relative/desk\"", home.path() + "/Desktop"},
                          Case{"XDG_DESKTOP_DIR=\"$HOME/unterminated", home.path() + "/Desktop"},
                          Case{"XDG_DESKTOP_DIRECTORY=\"/elsewhere\"", home.path() + "/Desktop"},
                          Case{"# XDG_DESKTOP_DIR=\"/commented\"", home.path() + "/Desktop"}}) {
        // The stream is a temporary, so the file is closed and complete before desktop() reads it.
        // Opening it again empties it, so no earlier case leaks in.
        std::ofstream(home.configDir() + "/user-dirs.dirs") << "XDG_MUSIC_DIR=\"$HOME/Music\"\n"
                                                            << c.line << "\n";
        EXPECT_EQ(foundation::UserDirectories::desktop(), c.desktop) << c.line;
    }
}

TEST(AtomicFileReplace, ALinkAtThePathIsReplacedNotFollowed) {
    orvex::test::TemporaryHome home;
    const std::string target = home.path() + "/target", link = home.path() + "/link";
    std::ofstream(target) << "old";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    ASSERT_TRUE(foundation::AtomicFile::replace(link, "new"));
    struct stat info;
    // lstat looks at the path itself; stat would follow a link and report a regular file even if
    // the link were still there.
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    std::ifstream written(link), kept(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "new");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "old");
    // With the parent folder missing, replace reports failure.
    EXPECT_FALSE(foundation::AtomicFile::replace(home.path() + "/missing/file", "x"));
}

}  // namespace
