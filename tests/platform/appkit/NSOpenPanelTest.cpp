/*
 * Drives NSOpenPanel through a recording presenter that plays the person choosing. A test begins a
 * panel with a completion handler, gives the presenter paths or a cancel, drains the manual run
 * loop and then checks the panel's URLs, the presenter's refusals and the log. run.runDue() has to
 * come before a check on anything the handler fills in, because choosing does not run the handler
 * by itself. Files are made under a temporary home that belongs to the fixture, so each test
 * starts with a new one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <utility>

#include "appkit/NSOpenPanel.h"
#include "foundation/NSURL.h"
#include "support/LogCapture.h"
#include "support/ManualRunLoop.h"
#include "support/NamedPipe.h"
#include "support/RecordingOpenPanelPresenter.h"
#include "support/TemporaryHome.h"

using namespace appkit;

namespace {

class NSOpenPanelTest : public ::testing::Test {
protected:
    // Makes the parent folders first, since an ofstream does not create them, so a name such as
    // "a/Clock.qtz" works. The returned path is also the spelling the tests expect back from the
    // panel.
    std::string file(const std::string& name) {
        auto path = std::filesystem::path(home.path()) / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "x";
        return path.string();
    }
    // Multiple selection is on so that one choose() can carry accepted and refused paths together.
    std::shared_ptr<NSOpenPanel> compositionPanel() {
        auto panel = NSOpenPanel::openPanel();
        panel->setAllowsMultipleSelection(true);
        panel->setAllowedFileTypes({"qtz"});
        return panel;
    }

    orvex::test::TemporaryHome home;
    orvex::test::ManualRunLoop run;
    orvex::test::LogCapture logs;
};

TEST_F(NSOpenPanelTest, AcceptsOnlyExistingFilesOfItsTypesOnceEach) {
    orvex::test::RecordingOpenPanelPresenter person;
    // LOUD.QTZ is accepted although the allowed type is written "qtz": case does not matter in an
    // extension.
    const std::string clock = file("Clock.qtz"), upper = file("LOUD.QTZ"), image = file("cover.png");
    // The folder carries the allowed extension, so its type cannot be the reason it is refused.
    std::filesystem::create_directories(home.path() + "/Folder.qtz");
    std::vector<std::shared_ptr<foundation::NSURL>> chosen;
    auto panel = compositionPanel();
    panel->beginWithCompletionHandler([&](NSModalResponse result) {
        EXPECT_EQ(result, NSModalResponseOK);
        chosen = panel->URLs();
    });
    // Of six paths, the first and fifth are taken. The missing file, the image, the folder and the
    // second clock are refused, in that order, which gives two URLs and four refusals.
    person.choose({clock, home.path() + "/Gone.qtz", image, home.path() + "/Folder.qtz", upper, clock});
    EXPECT_TRUE(chosen.empty());  // the completion runs on the main run loop
    run.runDue();
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0]->path(), clock);
    EXPECT_EQ(chosen[1]->path(), upper);
    EXPECT_EQ(person.refusals(),
              (std::vector<std::string>{"there is no such file", "it is not a file of an allowed type",
                                        "folders cannot be chosen", "it is chosen already"}));
    EXPECT_EQ(logs.logLines().size(), 4u);
}

TEST_F(NSOpenPanelTest, ARefusalGivesTheRealReason) {
    orvex::test::RecordingOpenPanelPresenter person;
    namespace fs = std::filesystem;
    const std::string dir = home.path();
    orvex::test::NamedPipe pipe(dir + "/Pipe.qtz");
    // A link may be made before its target exists, which lets these two point at each other.
    fs::create_symlink(dir + "/LoopB.qtz", dir + "/LoopA.qtz");
    fs::create_symlink(dir + "/LoopA.qtz", dir + "/LoopB.qtz");
    fs::create_symlink(dir + "/Nowhere.qtz", dir + "/Dangling.qtz");
    const std::string plain = file("Plain.txt");
    // The reason must fit what the path really is: /dev/null has no allowed extension either, yet
    // it is refused as a device. A path that runs through a plain file counts as missing. The
    // bytes 377 and 376 (octal) cannot occur in UTF-8.
    const std::pair<std::string, std::string> cases[] = {
        {pipe.path(), "it is a named pipe, not a file"},
        {dir + "/LoopA.qtz", "its symbolic links go round in a loop"},
        {dir + "/Dangling.qtz", "it is a symbolic link to nothing"},
        {dir + "/Gone.qtz", "there is no such file"},
        {plain + "/Inside.qtz", "there is no such file"},
        {"/dev/null", "it is a device, not a file"},
        {file("Cl\377\376ck.qtz"), "its name is not valid UTF-8"},
    };
    std::vector<std::string> paths, reasons;
    for (const auto& [path, reason] : cases) {
        paths.push_back(path);
        reasons.push_back(reason);
    }
    auto panel = compositionPanel();
    panel->beginWithCompletionHandler([](NSModalResponse) {});
    person.choose(paths);
    run.runDue();
    EXPECT_EQ(person.refusals(), reasons);
    EXPECT_EQ(logs.logLines().size(), reasons.size());
}

// The chosen files' paths come back as the platform's panel gives them: absolute, without "." or
// ".." components, doubled or trailing slashes; a ".." after a symbolic link leads where the link does.
TEST_F(NSOpenPanelTest, ChosenPathsAreStandardised) {
    orvex::test::RecordingOpenPanelPresenter person;
    namespace fs = std::filesystem;
    const std::string dir = home.path();
    const std::string clock = file("a/Clock.qtz"), deep = file("deep/Deep.qtz");
    file("Deep.qtz");  // where a ".." read as text would lead
    fs::create_directories(dir + "/deep/inner");
    // The link leads to deep/inner, so link/.. is deep and the file reached is deep/Deep.qtz, not
    // the one beside the link.
    fs::create_symlink(dir + "/deep/inner", dir + "/link");
    const std::pair<std::string, std::string> cases[] = {
        {dir + "/./a/../a/Clock.qtz", clock}, {dir + "//a///Clock.qtz", clock},
        {dir + "/link/../Deep.qtz", deep},    {"//", "/"},
        {dir + "/a/./", dir + "/a"},
    };
    for (const auto& [typed, standard] : cases) {
        SCOPED_TRACE(typed);
        auto panel = NSOpenPanel::openPanel();
        // Two of the cases, "/" and "a", end at a folder.
        panel->setCanChooseDirectories(true);
        std::vector<std::string> chosen;
        panel->beginWithCompletionHandler([&](NSModalResponse) {
            for (const auto& url : panel->URLs()) chosen.push_back(url->path());
        });
        person.choose({typed});
        run.runDue();
        EXPECT_EQ(chosen, std::vector<std::string>{standard});
    }
    // The same file typed two ways is one choice.
    auto panel = compositionPanel();
    panel->beginWithCompletionHandler([](NSModalResponse) {});
    person.choose({clock, dir + "/a/./Clock.qtz"});
    run.runDue();
    EXPECT_EQ(person.refusals(), std::vector<std::string>{"it is chosen already"});
}

TEST_F(NSOpenPanelTest, ASingleChoicePanelTakesOneFileAndACancelTakesNone) {
    orvex::test::RecordingOpenPanelPresenter person;
    auto single = NSOpenPanel::openPanel();
    // Starts at a number that two files cannot give, so a handler that is not run fails the check.
    std::size_t count = 99;
    single->beginWithCompletionHandler([&](NSModalResponse) { count = single->URLs().size(); });
    person.choose({file("a.qtz"), file("b.qtz")});
    run.runDue();
    EXPECT_EQ(count, 1u);

    auto cancelled = compositionPanel();
    NSModalResponse result = NSModalResponseOK;
    // The cancel is given before the panel begins, while choose() comes after. The result starts
    // as OK, so it takes a call of the handler to change it.
    person.cancel();
    cancelled->beginWithCompletionHandler([&](NSModalResponse r) { result = r; });
    run.runDue();
    EXPECT_EQ(result, NSModalResponseCancel);
    EXPECT_TRUE(cancelled->URLs().empty());
}

// No presenter is constructed here. The handler must still be called, with Cancel, so that a
// caller is not left waiting.
TEST_F(NSOpenPanelTest, WithoutAPresenterThePanelCancelsAndSaysSo) {
    auto panel = compositionPanel();
    NSModalResponse result = NSModalResponseOK;
    panel->beginWithCompletionHandler([&](NSModalResponse r) { result = r; });
    run.runDue();
    EXPECT_EQ(result, NSModalResponseCancel);
    EXPECT_EQ(logs.countLog("No open panel can be shown here"), 1u);
}

}  // namespace
