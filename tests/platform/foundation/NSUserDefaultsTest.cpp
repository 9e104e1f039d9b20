#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <semaphore>
#include <sstream>
#include <thread>

#include "dispatch/WorkerPool.h"
#include "foundation/DefaultsDomain.h"
#include "foundation/NSError.h"
#include "foundation/NSUserDefaults.h"
#include "foundation/PropertyList.h"
#include "screensaver/ScreenSaverDefaults.h"
#include "support/HostileInputs.h"
#include "support/LogCapture.h"
#include "support/ManualRunLoop.h"
#include "support/NamedPipe.h"
#include "support/TemporaryHome.h"
#include "support/WriteFile.h"

using foundation::NSUserDefaults;
using foundation::PropertyList;
using foundation::Value;
using screensaver::ScreenSaverDefaults;

namespace {

constexpr const char* domain = "org.orvex.saver";

// A missing file and an empty one both give an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

using orvex::test::writeFile;

// Both results are dereferenced unchecked, so the contents must be of kinds that a property list
// can hold.
std::string xmlOf(const Value::Dictionary& contents) {
    return *PropertyList::fromValue(Value(contents), nullptr)->xml(nullptr);
}

// What the file holds, parsed directly so that a bad file is not moved aside by the reading.
std::optional<Value> fileContents(const std::string& path) {
    auto tree = PropertyList::parse(readFile(path), nullptr);
    // An absent result compares unequal to an expected Value, so callers can compare without
    // checking first. fileHolds relies on this while the file does not exist yet.
    if (!tree || !tree->isDictionary()) return std::nullopt;
    return tree->toValue();
}

bool logMentions(const orvex::test::LogCapture& log, const std::string& text) {
    for (const auto& line : log.logLines()) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

class NSUserDefaultsTest : public ::testing::Test {
protected:
    orvex::test::TemporaryHome home;
    orvex::test::LogCapture log;

    // The defaults' state belongs to the process, so it is dropped before and after each test to
    // keep values from leaking into the next. Both resets run while home exists, since members are
    // built before this body and destroyed after the destructor's.
    NSUserDefaultsTest() { NSUserDefaults::resetForTesting(); }
    ~NSUserDefaultsTest() override { NSUserDefaults::resetForTesting(); }

    std::string folder() const { return home.configDir() + "/orvex"; }
    std::string file() const { return folder() + "/" + domain + ".plist"; }
    // Looks the object up on each call, so the same expression works before and after a reset.
    std::shared_ptr<ScreenSaverDefaults> defaults() const {
        return ScreenSaverDefaults::defaultsForModuleWithName(domain);
    }
};

// One value of every kind a defaults file carries.
const Value::Dictionary& everyKind() {
    // Several entries are edge cases: an integer beyond 32 bits, a double without an exact binary
    // form, markup and trailing spaces that XML handling could spoil, a repeated array element, an
    // empty key, and a date before the reference date.
    static const Value::Dictionary values{
        {"Flag", Value(true)},
        {"Off", Value(false)},
        {"Integer", Value(42)},
        {"Negative", Value(-9000000000LL)},
        {"Double", Value(0.1)},
        {"Text", Value("Ünïcode & <markup> \"quotes\"  ")},
        {"Empty text", Value("")},
        {"Data", Value::data({0, 1, 2, 0xFF})},
        {"Date", Value::date(700000000.0)},
        {"Early date", Value::date(-100.0)},
        {"Files Paths", Value(Value::Array{Value("/a/b.qtz"), Value("/a/b.qtz"), Value(Value::Array{})})},
        {"Nested",
         Value(Value::Dictionary{{"Is RSS Visualizer", Value(true)}, {"", Value(Value::Dictionary{})}})},
    };
    return values;
}

TEST_F(NSUserDefaultsTest, ValuesOfEveryKindSurviveARestart) {
    for (const auto& [key, value] : everyKind()) defaults()->setObject(value, key);
    ASSERT_TRUE(defaults()->synchronize());
    // Searching backwards from position 0 can only match at the very start, so this tests that the
    // file begins with the XML header.
    EXPECT_EQ(readFile(file()).rfind("<?xml", 0), 0u);

    // From here the values can only come from the file.
    NSUserDefaults::resetForTesting();
    for (const auto& [key, value] : everyKind()) {
        EXPECT_EQ(defaults()->objectForKey(key), value) << key;
        // The kind is checked apart from equality, so that a flag coming back as a number would be
        // noticed.
        EXPECT_EQ(defaults()->objectForKey(key).kind(), value.kind()) << key;
    }
    EXPECT_TRUE(log.logLines().empty());
}

TEST_F(NSUserDefaultsTest, ValuesWrittenByAChildProcessAreReadBack) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child works on its own copy of the memory, so the file is the only way its values
        // can reach the parent.
        auto d = ScreenSaverDefaults::defaultsForModuleWithName(domain);
        d->setObject(Value("/home/u/Clock.qtz"), "Active File Path");
        d->setBool(true, "Use Random Screen Saver");
        // _exit runs no exit handlers, so the write must come from synchronize and not from the
        // one made when a process ends. The status tells the parent whether it succeeded.
        _exit(d->synchronize() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(defaults()->stringForKey("Active File Path"), "/home/u/Clock.qtz");
    EXPECT_TRUE(defaults()->boolForKey("Use Random Screen Saver"));
}

TEST_F(NSUserDefaultsTest, ChangesNotYetWrittenAreLostWhenKilledAndRemovalsPersist) {
    defaults()->setObject(Value("kept"), "A");
    defaults()->setObject(Value("removed"), "B");
    ASSERT_TRUE(defaults()->synchronize());
    defaults()->removeObjectForKey("B");
    defaults()->setObject(Value(), "A");  // nil removes too
    // This puts both removals into the file. C is set after it and so exists only in memory when
    // the reset comes.
    ASSERT_TRUE(defaults()->synchronize());
    defaults()->setObject(Value("never written"), "C");

    NSUserDefaults::resetForTesting();  // as a kill before the change was written
    EXPECT_TRUE(defaults()->objectForKey("A").isNil());
    EXPECT_TRUE(defaults()->objectForKey("B").isNil());
    EXPECT_TRUE(defaults()->objectForKey("C").isNil());
}

TEST_F(NSUserDefaultsTest, TwoCallersOfOneModuleSeeEachOtherAtOnce) {
    auto sheet = ScreenSaverDefaults::defaultsForModuleWithName(domain);
    auto view = ScreenSaverDefaults::defaultsForModuleWithName(domain);
    sheet->setObject(Value("/x/Clock.qtz"), "Active File Path");
    EXPECT_EQ(view->stringForKey("Active File Path"), "/x/Clock.qtz");
    view->setBool(true, "Use Random Screen Saver");
    EXPECT_TRUE(sheet->boolForKey("Use Random Screen Saver"));

    // Other domains are apart, and the module's objects outlive a reset.
    EXPECT_TRUE(ScreenSaverDefaults::defaultsForModuleWithName("org.other")
                    ->objectForKey("Active File Path")
                    .isNil());
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->objectForKey("Active File Path").isNil());
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->domainName(), "org.orvex.saver-host");
    // Nothing was synchronized, so there is no file to load: the object held since before the
    // reset now reads nil, not its old value.
    NSUserDefaults::resetForTesting();
    EXPECT_TRUE(sheet->objectForKey("Active File Path").isNil());
    EXPECT_EQ(ScreenSaverDefaults::defaultsForModuleWithName(""), nullptr);
}

// Another program may keep the domain's file in the binary format; our next write makes it XML.
TEST_F(NSUserDefaultsTest, BinarySettingsFileIsReadAndMergedInto) {
    std::string reason;
    auto binary = PropertyList::fromValue(Value(everyKind()), &reason)->binary(&reason);
    ASSERT_TRUE(binary) << reason;
    // Written before the first read, so the domain is loaded from the binary form.
    writeFile(file(), *binary);
    for (const auto& [key, value] : everyKind()) EXPECT_EQ(defaults()->objectForKey(key), value) << key;
    defaults()->setObject(Value("new"), "Added");
    ASSERT_TRUE(defaults()->synchronize());
    // The write has to carry over the keys that were only read from the file, not just the one
    // that was set.
    Value::Dictionary expected = everyKind();
    expected["Added"] = Value("new");
    EXPECT_EQ(fileContents(file()), Value(expected));
    EXPECT_TRUE(log.logLines().empty());
}

TEST_F(NSUserDefaultsTest, SynchronizeMergesWithKeysAnotherProcessWroteMeanwhile) {
    defaults()->setObject(Value("mine"), "Mine");
    defaults()->setObject(Value("to remove"), "Removed");
    defaults()->setObject(Value("old"), "Theirs");
    // After this, memory and file agree and no change is pending. What is set or removed later is
    // what the next synchronize has to merge.
    ASSERT_TRUE(defaults()->synchronize());

    // Another process rewrites the file behind our back.
    writeFile(file(), xmlOf({{"Mine", Value("mine")},
                             {"Removed", Value("to remove")},
                             {"Theirs", Value("changed elsewhere")},
                             {"Added", Value(7)}}));
    defaults()->setObject(Value("mine, changed"), "Mine");
    defaults()->removeObjectForKey("Removed");
    // Local changes win, and the other keys follow the file. Mine and Removed were changed here,
    // so the local outcome stands; Theirs was not, so it goes from "old" to "changed elsewhere",
    // and Added is taken in although this process never set it.
    ASSERT_TRUE(defaults()->synchronize());

    Value expected(Value::Dictionary{
        {"Mine", Value("mine, changed")}, {"Theirs", Value("changed elsewhere")}, {"Added", Value(7)}});
    EXPECT_EQ(fileContents(file()), expected);
    // And this process now sees the other's keys.
    EXPECT_EQ(defaults()->objectForKey("Added"), Value(7));
    EXPECT_EQ(defaults()->stringForKey("Theirs"), "changed elsewhere");
}

TEST_F(NSUserDefaultsTest, UnreadableFileIsKeptAsideAndTheDomainStartsEmpty) {
    // Not all of these are broken syntax: the array is a well-formed list whose root is not a
    // dictionary, and it is turned away like the others.
    const std::vector<std::pair<const char*, std::string>> bad{
        {"garbage", "not a property list \x01\x02"},
        {"truncated", xmlOf({{"Active File Path", Value("/x.qtz")}}).substr(0, 120)},
        {"array", *PropertyList::fromValue(Value(Value::Array{Value(1)}), nullptr)->xml(nullptr)},
        {"empty", ""},
        {"binary list of shared references", orvex::test::exponentialBinaryList()},
    };
    std::vector<std::string> corruptCopies;
    for (const auto& [label, bytes] : bad) {
        SCOPED_TRACE(label);
        // Without the reset the read below would be answered from memory and would not look at the
        // new file.
        NSUserDefaults::resetForTesting();
        writeFile(file(), bytes);
        // This first read loads the domain, finds the file unusable and moves it aside, which is
        // why the file is gone in the next check.
        EXPECT_TRUE(defaults()->objectForKey("Active File Path").isNil());
        EXPECT_FALSE(std::filesystem::exists(file()));
        // Each earlier copy stays; the new one takes the next free name.
        std::string copy = file() + ".corrupt";
        // The number is the count of earlier copies: the first is named .corrupt, the second
        // .corrupt.1, the third .corrupt.2.
        if (!corruptCopies.empty()) copy.append(".").append(std::to_string(corruptCopies.size()));
        corruptCopies.push_back(copy);
        EXPECT_EQ(readFile(corruptCopies.back()), bytes);
        EXPECT_TRUE(logMentions(log, corruptCopies.back()));

        defaults()->setObject(Value("/fresh.qtz"), "Active File Path");
        ASSERT_TRUE(defaults()->synchronize());
        EXPECT_EQ(fileContents(file()), Value(Value::Dictionary{{"Active File Path", Value("/fresh.qtz")}}));
        EXPECT_EQ(readFile(corruptCopies.back()), bytes);
        std::filesystem::remove(file());
    }
    // Checked once more after the last round, to show that later copies did not replace earlier
    // ones.
    for (std::size_t i = 0; i < bad.size(); ++i) EXPECT_EQ(readFile(corruptCopies[i]), bad[i].second);
}

// The type of an entry, and where a link leads, without following it.
std::string describeEntry(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return "missing";
    if (S_ISLNK(info.st_mode)) return "link to " + std::filesystem::read_symlink(path).string();
    if (S_ISFIFO(info.st_mode)) return "named pipe";
    if (S_ISCHR(info.st_mode)) return "character device";
    if (S_ISDIR(info.st_mode)) return "folder";
    if (S_ISREG(info.st_mode)) return "file";
    return "other";
}

// The entries of a folder with their types, leaving out the domain's lock file.
std::vector<std::string> entriesOf(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::string name = entry.path().filename().string();
        if (name == std::string(domain) + ".plist.lock") continue;
        names.push_back(name + ": " + describeEntry(entry.path().string()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// What stands at the settings file's place when it is no regular file.
struct NotARegularFile {
    const char* label;
    // Where a named pipe is made first, if anywhere: "file" or a name in the folder outside.
    const char* pipe;
    // The link at the file's place, to a name in the folder outside ("" to itself); none when null.
    const char* linkTo;
    // Makes the rest, given a folder outside the settings folder; false when it could not.
    std::function<bool(const std::string& file, const std::string& outside)> make;
};

// Nothing is renamed, created or replaced for a settings file that is no regular file, above all
// nothing a link leads out of the settings folder to: it stays as it is and the domain is not written.
TEST_F(NSUserDefaultsTest, FileThatIsNoRegularFileIsLeftAsItIsAndTheDomainNotWritten) {
    auto nothingMore = [](const std::string&, const std::string&) { return true; };
    const std::vector<NotARegularFile> cases{
        {"named pipe in its place", "file", nullptr, nothingMore},
        {"folder in its place", nullptr, nullptr,
         [](const std::string& file, const std::string&) { return ::mkdir(file.c_str(), 0700) == 0; }},
        {"link to a named pipe", "pipe", "pipe", nothingMore},
        // Our own node for the device that reads zeros: the real one must never be at stake here.
        {"link to a character device", nullptr, "zero",
         [](const std::string&, const std::string& outside) {
             return ::mknod((outside + "/zero").c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0;
         }},
        {"link to a folder", nullptr, "folder",
         [](const std::string&, const std::string& outside) {
             return ::mkdir((outside + "/folder").c_str(), 0700) == 0;
         }},
        {"dangling link", nullptr, "there.plist", nothingMore},
        {"link to itself", nullptr, "", nothingMore},
    };
    const std::string outside = home.path() + "/outside";
    for (const auto& [label, pipeAt, linkTo, make] : cases) {
        SCOPED_TRACE(label);
        NSUserDefaults::resetForTesting();
        std::filesystem::remove_all(folder());
        std::filesystem::remove_all(outside);
        std::filesystem::create_directories(folder());
        std::filesystem::create_directories(outside);
        std::optional<orvex::test::NamedPipe> pipe;
        if (pipeAt) pipe.emplace(std::string(pipeAt) == "file" ? file() : outside + "/" + pipeAt);
        if (!make(file(), outside)) {
            // Only making device nodes needs a privilege the test may lack.
            EXPECT_EQ(std::string(label), "link to a character device") << std::strerror(errno);
            continue;
        }
        if (linkTo) {
            std::string to = *linkTo ? outside + "/" + linkTo : file();
            ASSERT_EQ(::symlink(to.c_str(), file().c_str()), 0);
        }
        const auto folderBefore = entriesOf(folder());
        const auto outsideBefore = entriesOf(outside);
        std::size_t lines = log.logLines().size();

        Value read;
        auto readIt = [&] { read = defaults()->objectForKey("Active File Path"); };
        // A named pipe must not hold the reader until someone writes to it.
        if (pipe) {
            EXPECT_TRUE(pipe->finishesWithoutAWriter(readIt));
        } else {
            readIt();
        }
        EXPECT_TRUE(read.isNil());
        defaults()->setObject(Value("/a.qtz"), "Active File Path");
        EXPECT_EQ(defaults()->stringForKey("Active File Path"), "/a.qtz");
        EXPECT_FALSE(defaults()->synchronize());

        EXPECT_EQ(entriesOf(folder()), folderBefore);
        EXPECT_EQ(entriesOf(outside), outsideBefore);
        ASSERT_GT(log.logLines().size(), lines);
        const std::string line = log.logLines()[lines];
        EXPECT_NE(line.find(file()), std::string::npos) << line;
        EXPECT_NE(line.find("not be written"), std::string::npos) << line;
        std::filesystem::remove(file());
    }
}

// Runs `scenario` in a child process as a user the file permissions bind (root gives up its
// privileges there, after handing it the home); the child's exit status, 0 meaning it held.
int exitStatusAsAnotherUser(const orvex::test::TemporaryHome& home, const std::function<int()>& scenario) {
    pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (geteuid() == 0) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path())) {
                if (::lchown(entry.path().c_str(), 65534, 65534) != 0) _exit(10);
            }
            if (::chown(home.path().c_str(), 65534, 65534) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
                _exit(11);
        }
        _exit(scenario());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST_F(NSUserDefaultsTest, FileThatCanBeNeitherReadNorSetAsideIsNeverOverwritten) {
    writeFile(file(), "user's precious bytes");
    int status = exitStatusAsAnotherUser(home, [&] {
        ::chmod(file().c_str(), 0);
        ::chmod(folder().c_str(), 0500);
        auto d = ScreenSaverDefaults::defaultsForModuleWithName(domain);
        d->setObject(Value("x"), "A");
        if (d->objectForKey("A") != Value("x")) return 12;
        if (d->synchronize()) return 13;
        if (log.logLines().empty()) return 14;
        ::chmod(folder().c_str(), 0700);
        ::chmod(file().c_str(), 0600);
        return 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readFile(file()), "user's precious bytes");
    EXPECT_FALSE(std::filesystem::exists(file() + ".corrupt"));
}

// Only a file that was read and found malformed is set aside: one the user may not read holds their
// settings all the same, to be had again once its permission is mended.
TEST_F(NSUserDefaultsTest, FileTheUserMayNotReadStaysAndIsNotWritten) {
    const std::string stored = xmlOf({{"Active File Path", Value("/home/u/Clock.qtz")}});
    writeFile(file(), stored);
    int status = exitStatusAsAnotherUser(home, [&] {
        if (::chmod(file().c_str(), 0) != 0) return 20;
        auto d = ScreenSaverDefaults::defaultsForModuleWithName(domain);
        if (!d->objectForKey("Active File Path").isNil()) return 21;
        d->setObject(Value(true), "Use Random Screen Saver");
        if (!d->boolForKey("Use Random Screen Saver")) return 22;
        if (d->synchronize()) return 23;
        if (std::filesystem::exists(file() + ".corrupt")) return 24;
        if (!logMentions(log, std::strerror(EACCES))) return 25;
        if (!logMentions(log, "not be written")) return 26;
        return ::chmod(file().c_str(), 0600) == 0 ? 0 : 27;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readFile(file()), stored);
    EXPECT_FALSE(std::filesystem::exists(file() + ".corrupt"));
    NSUserDefaults::resetForTesting();
    EXPECT_EQ(defaults()->stringForKey("Active File Path"), "/home/u/Clock.qtz");
}

// Dotfile managers keep the settings elsewhere and link to them: writes go through the link.
TEST_F(NSUserDefaultsTest, SettingsFileThatIsALinkIsWrittenThroughIt) {
    std::string kept = home.path() + "/dotfiles/orvex/settings.plist";
    writeFile(kept, xmlOf({{"Theirs", Value("kept")}}));
    std::filesystem::create_directories(folder());
    // A relative target counts from the folder that holds the link, not from the working
    // directory, so the writer has to resolve it from there.
    std::filesystem::create_symlink("../../dotfiles/orvex/settings.plist", file());

    EXPECT_EQ(defaults()->stringForKey("Theirs"), "kept");
    defaults()->setObject(Value("/a/Clock.qtz"), "Active File Path");
    ASSERT_TRUE(defaults()->synchronize());
    // Renaming a new file over the link's own path would have replaced the link and left the
    // linked file unchanged.
    EXPECT_TRUE(std::filesystem::is_symlink(file()));
    EXPECT_EQ(fileContents(kept), Value(Value::Dictionary{{"Theirs", Value("kept")},
                                                          {"Active File Path", Value("/a/Clock.qtz")}}));

    // A spoiled file behind the link is kept aside beside itself, and the link leads to the new one.
    writeFile(kept, "spoiled");
    defaults()->setObject(Value(1), "After");
    ASSERT_TRUE(defaults()->synchronize());
    EXPECT_TRUE(std::filesystem::is_symlink(file()));
    EXPECT_EQ(readFile(kept + ".corrupt"), "spoiled");
    EXPECT_EQ(fileContents(kept), Value(Value::Dictionary{{"Theirs", Value("kept")},
                                                          {"Active File Path", Value("/a/Clock.qtz")},
                                                          {"After", Value(1)}}));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(home.path() + "/dotfiles/orvex"))
        names.push_back(entry.path().filename());
    // Directory iteration has no fixed order. Comparing the whole list also shows that no
    // temporary file was left beside the settings.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"settings.plist", "settings.plist.corrupt"}));
}

TEST_F(NSUserDefaultsTest, ValuesAPropertyListCannotHoldAreRefusedAndLogged) {
    defaults()->setObject(Value("before"), "Key");
    const std::vector<std::pair<const char*, Value>> refused{
        {"object", Value(std::make_shared<foundation::NSError>("d", 1, "x"))},
        {"null", Value::null()},
        {"nil in an array", Value(Value::Array{Value(1), Value()})},
        {"null in a dictionary", Value(Value::Dictionary{{"k", Value::null()}})},
        {"text with NUL", Value(std::string("a\0b", 3))},
        {"date out of range", Value::date(1e12)},
        {"text that is not UTF-8", Value("caf\xe9")},
        {"key that is not UTF-8", Value(Value::Dictionary{{"\xff\xfe", Value(1)}})},
        {"cut UTF-8 in an array", Value(Value::Array{Value("ok"), Value("\xe2\x82")})},
    };
    for (const auto& [label, value] : refused) {
        std::size_t lines = log.logLines().size();
        defaults()->setObject(value, "Key");
        EXPECT_EQ(defaults()->objectForKey("Key"), Value("before")) << label;
        EXPECT_EQ(log.logLines().size(), lines + 1) << label;
    }
    std::size_t lines = log.logLines().size();
    defaults()->setObject(Value(1), "Clock\xe9.qtz: RSS URL");
    EXPECT_TRUE(defaults()->objectForKey("Clock\xe9.qtz: RSS URL").isNil());
    EXPECT_EQ(log.logLines().size(), lines + 1);
    EXPECT_TRUE(defaults()->synchronize());
}

// Texts in an XML property list are UTF-8: one that is not, left in the file by another program,
// is never written back; the file stays as it is and the change waits, logged.
TEST_F(NSUserDefaultsTest, TextsThatAreNotUTF8AreNeverWrittenIntoTheFile) {
    const std::string theirs =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
        "\t<key>Theirs</key>\n\t<string>caf\xe9</string>\n</dict>\n</plist>\n";
    writeFile(file(), theirs);
    if (!PropertyList::parse(theirs, nullptr)) GTEST_SKIP() << "the XML reader refuses such files itself";
    defaults()->setObject(Value("/a/Clock.qtz"), "Active File Path");
    EXPECT_FALSE(defaults()->synchronize());
    EXPECT_EQ(readFile(file()), theirs);
    EXPECT_TRUE(logMentions(log, "not valid UTF-8"));
    EXPECT_EQ(defaults()->stringForKey("Active File Path"), "/a/Clock.qtz");
}

TEST_F(NSUserDefaultsTest, FlagsAndTextsReadAsThePlatformReadsThem) {
    // Each row holds the stored value, what boolForKey reads and what stringForKey reads. Numbers
    // are true unless zero and turn into text, so a true flag reads as "1". Texts come back as
    // they are, and "17 apples" counts as true. Data and arrays give false and no text, even when
    // they are not empty.
    const std::vector<std::tuple<Value, bool, std::optional<std::string>>> cases{
        {Value(), false, std::nullopt},
        {Value(true), true, "1"},
        {Value(0), false, "0"},
        {Value(2.5), true, "2.5"},
        {Value("YES"), true, "YES"},
        {Value("true"), true, "true"},
        {Value("1"), true, "1"},
        {Value("17 apples"), true, "17 apples"},
        {Value("no"), false, "no"},
        {Value("0"), false, "0"},
        {Value::data({1}), false, std::nullopt},
        {Value(Value::Array{Value(1)}), false, std::nullopt},
    };
    for (const auto& [value, flag, text] : cases) {
        // The nil of the first row removes the key, so that row covers a key that is not there.
        defaults()->setObject(value, "Key");
        EXPECT_EQ(defaults()->boolForKey("Key"), flag) << value.description();
        EXPECT_EQ(defaults()->stringForKey("Key"), text) << value.description();
    }
}

TEST_F(NSUserDefaultsTest, PlainDefaultsLiveOnlyInMemory) {
    // Made directly and not looked up by name, so each object has values of its own, unlike two
    // lookups of one domain.
    auto first = std::make_shared<NSUserDefaults>();
    auto second = std::make_shared<NSUserDefaults>();
    first->setObject(Value("x"), "Key");
    EXPECT_EQ(first->objectForKey("Key"), Value("x"));
    EXPECT_TRUE(second->objectForKey("Key").isNil());
    // Without a domain there is no file to write, and that counts as success.
    EXPECT_TRUE(first->synchronize());
    EXPECT_EQ(first->domainName(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(folder()));
}

TEST_F(NSUserDefaultsTest, DomainNamesNeverReachOutsideTheFolder) {
    auto d = ScreenSaverDefaults::defaultsForModuleWithName("../../escape/x");
    d->setObject(Value(1), "Key");
    ASSERT_TRUE(d->synchronize());
    // The caller gets the name back as given; only the file name is escaped.
    EXPECT_EQ(d->domainName(), "../../escape/x");
    EXPECT_FALSE(std::filesystem::exists(home.path() + "/escape"));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder())) {
        names.push_back(entry.path().filename().string());
    }
    // Each slash becomes %2F, so the name cannot lead into another folder, and a leading dot
    // becomes %2E. The other dots stay: "../../escape/x" turns into "%2E.%2F..%2Fescape%2Fx".
    EXPECT_NE(std::find(names.begin(), names.end(), "%2E.%2F..%2Fescape%2Fx.plist"), names.end());
}

// A writer killed at any moment leaves the old file or the new one, never a part of either.
TEST_F(NSUserDefaultsTest, FileIsAlwaysWholeWhenTheWriterIsKilled) {
    // Both length and text follow from n, so a cut or mixed file cannot match its own counter. For
    // n = 1 the text is "1," repeated to 320 characters.
    auto payload = [](std::int64_t n) {
        std::string text;
        while (text.size() < static_cast<std::size_t>(256 + 64 * n)) text += std::to_string(n) + ",";
        return text;
    };
    // The fixed seed repeats the same draws in each run, though where a kill lands still depends
    // on scheduling.
    std::mt19937 random(20240611);
    auto start = std::chrono::steady_clock::now();
    std::int64_t lastCounter = 0;
    int rounds = 0;
    for (; rounds < 200 && std::chrono::steady_clock::now() - start < std::chrono::seconds(40); ++rounds) {
        int progress[2];
        ASSERT_EQ(pipe(progress), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child loops forever, so it has to die with the test process if that ends early.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            close(progress[0]);
            // Drops the state copied by the fork, so the child loads the file and goes on counting
            // from what the last killed writer left.
            NSUserDefaults::resetForTesting();
            auto d = ScreenSaverDefaults::defaultsForModuleWithName(domain);
            std::int64_t n = d->objectForKey("Counter").integer().value_or(0);
            for (;;) {
                ++n;
                // Payload, Counter and Bytes all derive from the same n, so they agree only if the
                // file comes from a single write.
                d->setObject(Value(payload(n)), "Payload");
                d->setObject(Value(static_cast<long long>(n)), "Counter");
                d->setObject(
                    Value::data(Value::Bytes(static_cast<std::size_t>(n), static_cast<std::uint8_t>(n))),
                    "Bytes");
                // Sent before synchronize, so the parent knows that a write is about to start, not
                // that one has finished.
                if (write(progress[1], "x", 1) != 1) _exit(2);
                d->synchronize();
            }
        }
        // With its own copy of the write end closed, the parent's read returns 0 if the child dies
        // early, where it would otherwise wait forever.
        close(progress[1]);
        // Let it start between one and three writes, then kill it somewhere inside the last.
        int writes = std::uniform_int_distribution<int>(1, 3)(random);
        char byte;
        // Reading the third byte, for example, means that two writes are over and the third is
        // beginning.
        for (int i = 0; i < writes; ++i) ASSERT_EQ(read(progress[0], &byte, 1), 1);
        // The random count moves the kill to different points of the write. volatile keeps the
        // compiler from dropping the empty loop.
        volatile unsigned spin = std::uniform_int_distribution<unsigned>(0, 400000)(random);
        while (spin > 0) spin = spin - 1;
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(progress[0]);

        // Such a copy would mean that a child had started up on a damaged file left by the round
        // before.
        ASSERT_FALSE(std::filesystem::exists(file() + ".corrupt")) << "round " << rounds;
        // A child killed during its very first write may leave no file. Once a counter has been
        // read back, a missing file is a failure.
        if (!std::filesystem::exists(file())) {
            ASSERT_EQ(lastCounter, 0) << "the file vanished in round " << rounds;
            continue;
        }
        auto contents = fileContents(file());
        ASSERT_TRUE(contents.has_value()) << "unreadable after round " << rounds;
        auto counter = (*contents)["Counter"].integer();
        ASSERT_TRUE(counter.has_value());
        ASSERT_EQ((*contents)["Payload"], Value(payload(*counter)));
        ASSERT_EQ((*contents)["Bytes"].bytes()->size(), static_cast<std::size_t>(*counter));
        // The counter may stay the same, when the kill came before the new file was in place, but
        // it must never go back.
        ASSERT_GE(*counter, lastCounter);
        lastCounter = *counter;
    }
    // These two keep the test from passing without having tested anything: some write must have
    // landed, and enough rounds must have fitted into the 40 seconds.
    EXPECT_GT(lastCounter, 0);
    EXPECT_GE(rounds, 20);
}

// threadKey(2, 7) gives "T2-7", so no two threads ever write the same key.
std::string threadKey(int thread, int i) {
    std::string key = "T";
    key.append(std::to_string(thread)).append("-").append(std::to_string(i));
    return key;
}

TEST(NSUserDefaultsConcurrency, WritersOnSeveralThreadsLoseNothing) {
    orvex::test::TemporaryHome home;
    // This suite does not use the fixture, so it makes its own home and resets the state itself at
    // the start and at the end.
    NSUserDefaults::resetForTesting();
    constexpr int perThread = 50;
    auto writer = [](int thread) {
        auto d = ScreenSaverDefaults::defaultsForModuleWithName(domain);
        for (int i = 0; i < perThread; ++i) {
            d->setObject(Value(i), threadKey(thread, i));
            // Writes at i = 0, 10, 20, 30 and 40 overlap changes made by the other threads, which
            // must not be lost while a file is being written. Whatever is still unwritten is left
            // to the synchronize after the joins.
            if (i % 10 == 0) d->synchronize();
            (void)d->objectForKey("T0-0");
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) threads.emplace_back(writer, t);
    for (auto& t : threads) t.join();
    ASSERT_TRUE(ScreenSaverDefaults::defaultsForModuleWithName(domain)->synchronize());
    // Reading back from disk shows that all 150 values reached the file, not just the shared
    // memory.
    NSUserDefaults::resetForTesting();
    auto d = ScreenSaverDefaults::defaultsForModuleWithName(domain);
    for (int t = 0; t < 3; ++t) {
        for (int i = 0; i < perThread; ++i) {
            EXPECT_EQ(d->objectForKey(threadKey(t, i)), Value(i));
        }
    }
    NSUserDefaults::resetForTesting();
}

// Changes reach the file without synchronize: soon after they are made, timed on the run loop and
// written on a global queue, and when the process ends.
class NSUserDefaultsAutosaveConcurrency : public NSUserDefaultsTest {
protected:
    // The tests move this loop's time by hand, so the delay before a write can be checked without
    // waiting for it.
    orvex::test::ManualRunLoop run;

    // The write runs on a worker, which does not wake the run loop: look again until it lands.
    bool fileHolds(const Value::Dictionary& expected) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (fileContents(file()) != Value(expected)) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
};

TEST_F(NSUserDefaultsAutosaveConcurrency, ChangesReachTheFileTogetherSoonAfterTheFirst) {
    defaults()->setObject(Value("a"), "A");
    // The delay counts from the first change: A is set at 0 and B at 0.3, and the write comes at
    // 0.5. If B restarted the delay, nothing would be due then.
    run.advance(0.3);
    defaults()->setObject(Value("b"), "B");
    defaults()->removeObjectForKey("Never stored");
    EXPECT_EQ(run.loop().pendingCount(), 1u);  // one write for all three
    // Runs whatever is due at 0.3, which must not include the write.
    run.runDue();
    EXPECT_FALSE(std::filesystem::exists(file()));

    run.advance(0.2);
    EXPECT_TRUE(fileHolds({{"A", Value("a")}, {"B", Value("b")}}));
    EXPECT_EQ(run.loop().pendingCount(), 0u);

    // A later change is written by a write of its own; synchronize still writes at once.
    defaults()->setObject(Value("c"), "C");
    run.advance(0.5);
    EXPECT_TRUE(fileHolds({{"A", Value("a")}, {"B", Value("b")}, {"C", Value("c")}}));
    defaults()->setObject(Value("d"), "D");
    ASSERT_TRUE(defaults()->synchronize());
    EXPECT_EQ(fileContents(file())->dictionary()->size(), 4u);
    run.advance(0.5);  // the write it made unneeded finds nothing to do
    // Waits for the worker before the log is read, so that a line it might write cannot slip in
    // after the check.
    dispatch::WorkerPool::shared().waitIdle();
    EXPECT_TRUE(log.logLines().empty());
}

// What a write-behind under way holds must be in the file when the exit flush returns: the host ends
// with _exit straight after it. The write is held once it has taken its changes, as a slow disk would.
TEST_F(NSUserDefaultsAutosaveConcurrency, ExitFlushWaitsForAWriteUnderWayThenWritesWhatIsPending) {
    const std::vector<std::pair<const char*, Value::Dictionary>> changedWhileHeld{
        {"nothing else changed", {}},
        {"another key changed meanwhile", {{"B", Value("b")}}},
    };
    for (const auto& [label, later] : changedWhileHeld) {
        SCOPED_TRACE(label);
        NSUserDefaults::resetForTesting();
        std::filesystem::remove_all(folder());
        std::binary_semaphore entered(0), go(0);
        std::atomic<bool> first{true};
        foundation::DefaultsDomain::setWriteHookForTesting([&] {
            if (!first.exchange(false)) return;
            entered.release();
            go.acquire();
        });
        defaults()->setObject(Value("a"), "A");
        run.advance(foundation::DefaultsDomain::autosaveDelay);
        ASSERT_TRUE(entered.try_acquire_for(std::chrono::seconds(30)));
        for (const auto& [key, value] : later) defaults()->setObject(value, key);
        go.release();

        NSUserDefaults::writePendingChanges();
        Value::Dictionary expected = later;
        expected["A"] = Value("a");
        EXPECT_EQ(fileContents(file()), Value(expected));
        std::vector<std::string> temporary;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder(), ec)) {
            if (entry.path().filename().string().find(".tmp-") != std::string::npos)
                temporary.push_back(entry.path().filename());
        }
        EXPECT_EQ(temporary, std::vector<std::string>{});

        dispatch::WorkerPool::shared().waitIdle();
        foundation::DefaultsDomain::setWriteHookForTesting(nullptr);
        run.loop().reset();
    }
}

// Not a concurrency suite: its children start the writer thread after a fork, which ThreadSanitizer
// cannot follow.
TEST_F(NSUserDefaultsTest, PendingChangesAreWrittenWhenTheProcessEnds) {
    // How the child ends, and what its end must look like.
    const std::vector<std::pair<const char*, int>> endings{
        {"exit", 0}, {"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}};
    for (const auto& [label, signal] : endings) {
        SCOPED_TRACE(label);
        // Removes the file of the round before, so that the value found at the end was written by
        // this child.
        std::filesystem::remove(file());
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            // As a program starts: nothing inherited from the test runner handles these.
            ::signal(SIGTERM, SIG_DFL);
            ::signal(SIGINT, SIG_DFL);
            NSUserDefaults::resetForTesting();
            auto d = ScreenSaverDefaults::defaultsForModuleWithName(domain);
            // Not followed by synchronize, so writing it is left to the end of the process.
            d->setObject(Value(label), "Ending");
            // std::exit runs the exit handlers, which _exit would skip.
            if (signal == 0) std::exit(0);
            // Tells the parent that the change has been made. A signal sent earlier could find
            // nothing to write.
            if (write(ready[1], "x", 1) != 1) _exit(2);
            for (;;) pause();
        }
        close(ready[1]);
        char byte;
        if (signal != 0) {
            ASSERT_EQ(read(ready[0], &byte, 1), 1);
            kill(child, signal);
        }
        close(ready[0]);
        int status = 0;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Polled with a limit, because a child stuck in its last write would make a blocking
        // waitpid hang. In that case it is killed and reaped before the test fails, so no process
        // is left behind.
        while (waitpid(child, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                FAIL() << "the child did not end";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (signal == 0) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        } else {
            // It still ends by the signal, as it would have without the write.
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
        }
        EXPECT_EQ(fileContents(file()), Value(Value::Dictionary{{"Ending", Value(label)}}));
    }
}

}  // namespace
