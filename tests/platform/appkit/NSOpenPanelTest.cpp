/*
 * Runs the open panel from request to completion with a recording presenter in place of the
 * person. The presenter is given files or a cancel, the panel filters what was chosen, and its
 * completion handler reports the response. The handler runs only when the manual run loop is
 * turned, so each test calls runDue before it reads a result.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "appkit/NSOpenPanel.h"
#include "foundation/NSURL.h"
#include "support/LogCapture.h"
#include "support/ManualRunLoop.h"
#include "support/RecordingOpenPanelPresenter.h"
#include "support/TemporaryHome.h"

using namespace appkit;

namespace {

class NSOpenPanelTest : public ::testing::Test {
protected:
    // Makes missing parent folders first, then writes one byte. The file is closed before the path
    // is returned, so the panel finds it on disk.
    std::string file(const std::string& name) {
        auto path = std::filesystem::path(home.path()) / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "x";
        return path.string();
    }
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
    const std::string clock = file("Clock.qtz"), upper = file("LOUD.QTZ"), image = file("cover.png");
    std::filesystem::create_directories(home.path() + "/Folder.qtz");
    std::vector<std::shared_ptr<foundation::NSURL>> chosen;
    auto panel = compositionPanel();
    panel->beginWithCompletionHandler([&](NSModalResponse result) {
        EXPECT_EQ(result, NSModalResponseOK);
        chosen = panel->URLs();
    });
    // Of six paths two remain. Gone.qtz does not exist, cover.png has the wrong type, Folder.qtz
    // is a folder despite its ending, and the second Clock.qtz is a repeat. LOUD.QTZ passes, so
    // the type is compared without regard to case.
    person.choose({clock, home.path() + "/Gone.qtz", image, home.path() + "/Folder.qtz", upper, clock});
    EXPECT_TRUE(chosen.empty());  // the completion runs on the main run loop
    run.runDue();
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0]->path(), clock);
    EXPECT_EQ(chosen[1]->path(), upper);
    // The refusals come in the order of the choices, and each also leaves one log line.
    EXPECT_EQ(person.refusals(),
              (std::vector<std::string>{"there is no such file", "it is not a file of an allowed type",
                                        "folders cannot be chosen", "it is chosen already"}));
    EXPECT_EQ(logs.logLines().size(), 4u);
}

TEST_F(NSOpenPanelTest, ASingleChoicePanelTakesOneFileAndACancelTakesNone) {
    orvex::test::RecordingOpenPanelPresenter person;
    auto single = NSOpenPanel::openPanel();
    // Starts at a number no outcome gives, so a handler that never ran cannot pass for one that
    // saw no files.
    std::size_t count = 99;
    single->beginWithCompletionHandler([&](NSModalResponse) { count = single->URLs().size(); });
    person.choose({file("a.qtz"), file("b.qtz")});
    run.runDue();
    EXPECT_EQ(count, 1u);

    auto cancelled = compositionPanel();
    // Starts as OK, so Cancel can only have come from the handler.
    NSModalResponse result = NSModalResponseOK;
    person.cancel();
    cancelled->beginWithCompletionHandler([&](NSModalResponse r) { result = r; });
    run.runDue();
    EXPECT_EQ(result, NSModalResponseCancel);
    EXPECT_TRUE(cancelled->URLs().empty());
}

// No presenter is made in this test, so the panel has nobody to ask. The handler still has to run,
// or a caller would wait for ever.
TEST_F(NSOpenPanelTest, WithoutAPresenterThePanelCancelsAndSaysSo) {
    auto panel = compositionPanel();
    NSModalResponse result = NSModalResponseOK;
    panel->beginWithCompletionHandler([&](NSModalResponse r) { result = r; });
    run.runDue();
    EXPECT_EQ(result, NSModalResponseCancel);
    EXPECT_EQ(logs.countLog("No open panel can be shown here"), 1u);
}

}  // namespace
