// Our nib: a property list of windows, controls and connections, loaded for a window controller.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "appkit/NSButton.h"
#include "appkit/NSEvent.h"
#include "appkit/NSNib.h"
#include "appkit/NSSearchField.h"
#include "appkit/NSTableColumn.h"
#include "appkit/NSTableView.h"
#include "appkit/NSTableViewDataSource.h"
#include "appkit/NSTableViewDelegate.h"
#include "appkit/NSWindow.h"
#include "appkit/NSWindowController.h"
#include "foundation/NSBundle.h"
#include "support/KeyEvents.h"
#include "support/LogCapture.h"
#include "support/TemporaryHome.h"

using namespace appkit;

namespace {

// The test nib holds one window with four views and five connections. Connections find their ends
// by Identifier, and the name File's Owner stands for the controller that loads the nib. The
// refusal test edits this text by searching for exact pieces of it, line breaks and indentation
// included, so a change of layout here can break its patterns.
const char* const kNib = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>OrvexNibVersion</key><integer>1</integer>
  <key>Objects</key><array><dict>
    <key>Class</key><string>NSWindow</string><key>Identifier</key><string>win</string>
    <key>Title</key><string>Options</string>
    <key>ContentRect</key><array><integer>0</integer><integer>0</integer><integer>300</integer><integer>200</integer></array>
    <key>Views</key><array>
      <dict><key>Class</key><string>NSSearchField</string><key>Identifier</key><string>search</string>
        <key>Frame</key><array><integer>10</integer><integer>170</integer><integer>280</integer><integer>20</integer></array>
        <key>PlaceholderString</key><string>Search</string></dict>
      <dict><key>Class</key><string>NSTableView</string><key>Identifier</key><string>list</string>
        <key>Frame</key><array><integer>10</integer><integer>40</integer><integer>280</integer><integer>120</integer></array>
        <key>Columns</key><array><dict><key>Identifier</key><string>Name</string><key>Title</key><string>Name</string></dict></array></dict>
      <dict><key>Class</key><string>NSButton</string><key>Identifier</key><string>ok</string><key>Title</key><string>OK</string>
        <key>KeyEquivalent</key><string>Return</string><key>ToolTip</key><string>Done</string></dict>
      <dict><key>Class</key><string>NSButton</string><key>Identifier</key><string>random</string>
        <key>ButtonType</key><string>Switch</string><key>State</key><integer>1</integer><key>Hidden</key><true/></dict>
    </array>
  </dict></array>
  <key>Connections</key><array>
    <dict><key>Kind</key><string>Outlet</string><key>Source</key><string>File's Owner</string>
      <key>Label</key><string>window</string><key>Destination</key><string>win</string></dict>
    <dict><key>Kind</key><string>Outlet</string><key>Source</key><string>File's Owner</string>
      <key>Label</key><string>search</string><key>Destination</key><string>search</string></dict>
    <dict><key>Kind</key><string>Outlet</string><key>Source</key><string>list</string>
      <key>Label</key><string>dataSource</string><key>Destination</key><string>File's Owner</string></dict>
    <dict><key>Kind</key><string>Outlet</string><key>Source</key><string>list</string>
      <key>Label</key><string>delegate</string><key>Destination</key><string>File's Owner</string></dict>
    <dict><key>Kind</key><string>Action</string><key>Source</key><string>ok</string>
      <key>Label</key><string>done:</string><key>Destination</key><string>File's Owner</string></dict>
  </array>
</dict></plist>)";

// A controller whose nib lives in a bundle of its own.
class SheetController : public NSWindowController, public NSTableViewDataSource, public NSTableViewDelegate {
public:
    // SetUp registers Sheet.bundle under this same string, so the two have to change together.
    std::string className() const override { return "SheetController"; }
    // Counts loads, so that a second call to window() that built everything again would show.
    void windowDidLoad() override { ++loads; }
    // Outlets whose source is File's Owner arrive here with their Label as the key. Only "search"
    // is kept by this class; "window" and unknown labels go on to the base class. A value that is
    // not a search field leaves the pointer null and answers false, which reports the connection
    // as failed.
    bool setValue(const foundation::Value& value, const std::string& key) override {
        if (key != "search") return NSWindowController::setValue(value, key);
        search = value.objectAs<NSSearchField>();
        return search != nullptr;
    }
    // Records "done:" and answers true to say it was handled, whoever sent it. Other actions take
    // the base class's path.
    bool tryToPerform(const std::string& action,
                      const std::shared_ptr<foundation::NSObject>& sender) override {
        if (action != "done:") return NSWindowController::tryToPerform(action, sender);
        actions.push_back(action);
        return true;
    }
    // Keeps the key code instead of passing the event on, so the test can see that a key the table
    // did not use came this far.
    void keyDown(const NSEvent& event) override { keys.push_back(event.keyCode()); }
    long numberOfRowsInTableView(NSTableView&) override { return 2; }
    // Row 0 reads "first" and the only other row, 1, reads "second". The column plays no part.
    foundation::Value tableView(NSTableView&, const std::shared_ptr<NSTableColumn>&, long row) override {
        return foundation::Value(row == 0 ? "first" : "second");
    }

    int loads = 0;
    std::shared_ptr<NSSearchField> search;
    std::vector<std::string> actions;
    std::vector<unsigned short> keys;
};

// Looks only at the direct subviews of the content view, not deeper. A view has to match both the
// type and the identifier; without one the result is null, so a caller checks it before use or
// relies on the nib holding it.
template <class T>
std::shared_ptr<T> control(const std::shared_ptr<NSWindow>& window, const std::string& identifier) {
    for (const auto& view : window->contentView()->subviews()) {
        auto found = std::dynamic_pointer_cast<T>(view);
        if (found && found->identifier() == identifier) return found;
    }
    return nullptr;
}

class NSNibTest : public ::testing::Test {
protected:
    // The nib has to be on disk inside the bundle's Contents/Resources folder before a test asks
    // the controller for its window, because the load happens at that moment and not here.
    void SetUp() override {
        auto resources = std::filesystem::path(home.path()) / "Sheet.bundle" / "Contents" / "Resources";
        std::filesystem::create_directories(resources);
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the whole nib can be read from then on.
        std::ofstream(resources / "Sheet.nib") << kNib;
        // Ties the controller's class name to the bundle, so the nib name "Sheet" is looked up
        // there and not among the test program's own resources.
        foundation::NSBundle::registerBundleForClass(
            "SheetController", foundation::NSBundle::bundleWithPath(
                                   (std::filesystem::path(home.path()) / "Sheet.bundle").string()));
        controller->setWindowNibName("Sheet");
    }
    // The registration is made through a static call and does not end with the fixture. Setting it
    // to null keeps the next test from meeting a bundle in this test's home.
    void TearDown() override { foundation::NSBundle::registerBundleForClass("SheetController", nullptr); }

    // Members are destroyed in reverse order, so the controller goes first, while the log capture
    // and the home still exist.
    orvex::test::TemporaryHome home;
    orvex::test::LogCapture logs;
    std::shared_ptr<SheetController> controller = std::make_shared<SheetController>();
};

TEST_F(NSNibTest, LoadsTheWindowOnceWithItsControlsAndConnections) {
    // This has to be asked before window(), since the first call to window() is what loads the
    // nib.
    EXPECT_FALSE(controller->isWindowLoaded());
    auto window = controller->window();
    // A failure prints the last log line, which is the likeliest reason. The check for an empty
    // log is needed because back() on an empty vector is undefined.
    ASSERT_TRUE(window) << (logs.logLines().empty() ? "" : logs.logLines().back());
    // The second call has to give the same window, and the load count below stays at 1.
    EXPECT_EQ(controller->window(), window);
    EXPECT_EQ(controller->loads, 1);
    EXPECT_EQ(window->title(), "Options");
    EXPECT_EQ(window->frame().size, NSMakeSize(300, 200));
    // The hidden switch counts too: search, list, ok and random make four.
    ASSERT_EQ(window->contentView()->subviews().size(), 4u);

    EXPECT_EQ(controller->search, control<NSSearchField>(window, "search"));
    EXPECT_EQ(controller->search->placeholderString(), "Search");
    auto list = control<NSTableView>(window, "list");
    ASSERT_TRUE(list);
    // Reading the rows relies on the dataSource connection, so the two rows seen below also prove
    // that the nib joined the list to the controller.
    list->reloadData();
    EXPECT_EQ(list->numberOfRows(), 2);
    // The column comes first and the row second: column 0, row 1 gives "second".
    EXPECT_EQ(list->objectValue(0, 1).string(), "second");
    ASSERT_EQ(list->tableColumns().size(), 1u);
    EXPECT_EQ(list->tableColumns()[0]->title(), "Name");
    EXPECT_EQ(list->frame(), NSMakeRect(10, 40, 280, 120));

    auto ok = control<NSButton>(window, "ok");
    // The nib spells the key as the word Return, and the button holds the character it stands for.
    EXPECT_EQ(ok->keyEquivalent(), "\r");
    EXPECT_EQ(ok->toolTip(), "Done");
    // The click travels from the button along the nib's Action connection to tryToPerform, which
    // records it.
    ok->performClick();
    EXPECT_EQ(controller->actions, std::vector<std::string>{"done:"});
    auto random = control<NSButton>(window, "random");
    EXPECT_EQ(random->buttonType(), NSButtonType::Switch);
    EXPECT_EQ(random->state(), NSControlStateValueOn);
    EXPECT_TRUE(random->isHidden());

    // The controller ends the responder chain of its controls.
    list->keyDown(*orvex::test::keyPress(kVK_Delete));
    EXPECT_EQ(controller->keys, std::vector<unsigned short>{kVK_Delete});
}

// Asks for the window twice on purpose. Both calls give null, yet the log line may appear only
// once, so the controller has to remember the failed attempt.
TEST_F(NSNibTest, AMissingNibGivesNoWindowAndSaysSoOnce) {
    controller->setWindowNibName("Absent");
    EXPECT_FALSE(controller->window());
    EXPECT_FALSE(controller->window());
    EXPECT_EQ(controller->loads, 0);
    EXPECT_EQ(logs.countLog("Could not find the nib named Absent"), 1u);
}

// Each case spoils the nib in one place, or replaces it outright, and expects a refusal as a whole
// together with a log line.
TEST_F(NSNibTest, RefusesDescriptionsItCannotBuildWhole) {
    // Works on its own copy and changes only the first match. For the version case that is the
    // integer right after OrvexNibVersion, not the switch's State, which is also 1. A pattern that
    // is no longer in the nib fails the test by name instead of quietly testing an unspoiled nib.
    auto replace = [](std::string text, const std::string& from, const std::string& to) {
        auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    const std::string nib = kNib;
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"no property list", "{ not a plist"},
        {"no dictionary", "<plist version=\"1.0\"><array/></plist>"},
        {"another version", replace(nib, "<integer>1</integer>", "<integer>2</integer>")},
        {"an unknown control", replace(nib, "<string>NSSearchField</string>", "<string>NSSlider</string>")},
        {"a bad frame", replace(nib, "<integer>280</integer><integer>20</integer>",
                                "<string>wide</string><integer>20</integer>")},
        {"a reused identifier", replace(nib, "<string>random</string>", "<string>ok</string>")},
        {"an unknown destination",
         replace(nib, "<string>win</string></dict>", "<string>nowhere</string></dict>")},
        {"an outlet the owner lacks", replace(nib, "<string>search</string><key>Destination</key>",
                                              "<string>field</string><key>Destination</key>")},
        {"an action on a window",
         replace(nib, "<string>ok</string>\n      <key>Label</key><string>done:</string>",
                 "<string>win</string>\n      <key>Label</key><string>done:</string>")},
    };
    for (const auto& [what, text] : cases) {
        // Taken anew for each case, so every refusal has to add a log line of its own and cannot
        // lean on an earlier one.
        const std::size_t before = logs.logLines().size();
        auto nib = NSNib::nibWithData(text, "Sheet");
        // A description may be refused while it is read, giving a null nib, or while its objects
        // are built and connected. Either counts as not built. A fresh owner each time keeps one
        // case's outlets out of the next.
        const bool built = nib && nib->instantiateWithOwner(std::make_shared<SheetController>(), nullptr);
        EXPECT_FALSE(built) << what;
        EXPECT_GT(logs.logLines().size(), before) << what;
    }
}

}  // namespace
