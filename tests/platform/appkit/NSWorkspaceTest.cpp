// Revealing files and opening addresses through the desktop's tools, as argument vectors.
#include <gtest/gtest.h>

#include "appkit/NSWorkspace.h"
#include "appkit/ProcessLauncher.h"
#include "foundation/NSURL.h"
#include "support/LogCapture.h"
#include "support/ManualRunLoop.h"
#include "support/RecordingLauncher.h"

using namespace appkit;
using Arguments = std::vector<std::string>;

namespace {

// The fixed front part of the call to the desktop's file manager. With --print-reply dbus-send
// waits for an answer, here at most 5000 milliseconds, so its exit status can tell whether a file
// manager took the call.
const Arguments kShowItems = {"dbus-send",
                              "--session",
                              "--print-reply",
                              "--reply-timeout=5000",
                              "--type=method_call",
                              "--dest=org.freedesktop.FileManager1",
                              "/org/freedesktop/FileManager1",
                              "org.freedesktop.FileManager1.ShowItems"};

// Builds the full expected vector on a copy of the constant. dbus-send splits an array argument at
// commas, so several addresses travel in one argument with commas between them.
Arguments showItems(const std::string& items) {
    Arguments arguments = kShowItems;
    arguments.push_back("array:string:" + items);
    arguments.push_back("string:");
    return arguments;
}

class NSWorkspaceTest : public ::testing::Test {
protected:
    orvex::test::ManualRunLoop run;
    orvex::test::LogCapture logs;
    // Takes the place of real processes: the tests compare the recorded argument vectors, and
    // nothing is started on the desktop.
    orvex::test::RecordingLauncher tools;
    std::shared_ptr<NSWorkspace> workspace = NSWorkspace::sharedWorkspace();
};

TEST_F(NSWorkspaceTest, RevealsFilesThroughTheFileManagerWithTheirAddressesAsOneArgument) {
    // The path holds a space, a semicolon, a dollar sign, an apostrophe and a comma, which a shell
    // or dbus-send could each read as something else.
    auto odd = foundation::NSURL::fileURLWithPath("/tmp/a b;$(x)/it's,here.qtz");
    workspace->activateFileViewerSelectingURLs({odd, foundation::NSURL::fileURLWithPath("/tmp/Clock.qtz")});
    run.runDue();
    std::string first = odd->absoluteString();
    // The address itself keeps its comma, which dbus-send would take for the end of an item. The
    // workspace therefore has to send %2C, and the expected text is changed to match.
    first.replace(first.find(','), 1, "%2C");
    EXPECT_EQ(tools.launches(), std::vector<Arguments>{showItems(first + ",file:///tmp/Clock.qtz")});
}

TEST_F(NSWorkspaceTest, OpensTheFolderWhenNoFileManagerAnswers) {
    const auto file = foundation::NSURL::fileURLWithPath("/tmp/Clocks/Face.qtz");
    const Arguments openFolder{"xdg-open", "file:///tmp/Clocks"};
    tools.setExitStatus("dbus-send", 1);
    workspace->activateFileViewerSelectingURLs({file});
    run.runDue();
    EXPECT_EQ(tools.launches(),
              (std::vector<Arguments>{showItems("file:///tmp/Clocks/Face.qtz"), openFolder}));

    // The second way to fail: the tool cannot be started at all. This newer launcher receives the
    // calls from here on, and it records the failed attempt too, so the expected list is the same.
    orvex::test::RecordingLauncher noBus;
    noBus.setMissing("dbus-send");
    workspace->activateFileViewerSelectingURLs({file});
    run.runDue();
    EXPECT_EQ(noBus.launches(),
              (std::vector<Arguments>{showItems("file:///tmp/Clocks/Face.qtz"), openFolder}));
}

TEST_F(NSWorkspaceTest, OpensAnAddressWithThePreferredApplication) {
    EXPECT_TRUE(
        workspace->openURL(foundation::NSURL::URLWithString("http://vistrel.example/apps/vistrel/quartz/")));
    // A null address is refused before anything is launched, so the list below has just the one
    // entry.
    EXPECT_FALSE(workspace->openURL(nullptr));
    EXPECT_EQ(tools.launches(),
              (std::vector<Arguments>{{"xdg-open", "http://vistrel.example/apps/vistrel/quartz/"}}));
}

// Starts real processes, unlike the tests above, and learns of their end through the run loop.
TEST(ProcessLauncherTest, StartsTheArgumentVectorAsGivenAndReportsHowItEnded) {
    orvex::test::ManualRunLoop run;
    orvex::test::LogCapture logs;
    ProcessLauncher launcher;
    struct Case {
        Arguments arguments;
        int status;
    };
    // `test` compares its arguments: equal only when each arrived whole and unexpanded.
    for (const Case& c :
         {Case{{"test", "a b;$(id)*", "=", "a b;$(id)*"}, 0}, Case{{"test", "x", "=", "y"}, 1}}) {
        // No exit status is negative, so -1 means the process has not reported yet. The handler
        // writes to this variable by reference, so the wait below has to finish before it goes out
        // of scope.
        int status = -1;
        ASSERT_TRUE(launcher.launch(c.arguments, [&](int s) { status = s; }));
        EXPECT_TRUE(run.waitFor([&] { return status != -1; }, 10));
        EXPECT_EQ(status, c.status) << c.arguments[1];
    }
    // A tool that does not exist and an empty vector are both reported by the return value at
    // once, so no handler is needed.
    EXPECT_FALSE(launcher.launch({"orvex-no-such-tool"}, nullptr));
    EXPECT_FALSE(launcher.launch({}, nullptr));
}

}  // namespace
