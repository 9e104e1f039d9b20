// The configure sheet, driven through its controls as a person works them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Model/Settings.h"
#include "Preferences/PreferencesWC.h"
#include "appkit/NSApplication.h"
#include "appkit/NSButton.h"
#include "appkit/NSColor.h"
#include "appkit/NSEvent.h"
#include "appkit/NSMenu.h"
#include "appkit/NSMenuItem.h"
#include "appkit/NSOpenPanel.h"
#include "appkit/NSSearchField.h"
#include "appkit/NSTableView.h"
#include "appkit/NSTextField.h"
#include "appkit/NSWindow.h"
#include "foundation/NSBundle.h"
#include "foundation/NSURL.h"
#include "foundation/NSUserDefaults.h"
#include "support/KeyEvents.h"
#include "support/PluginEnvironment.h"
#include "support/RecordingLauncher.h"
#include "support/RecordingOpenPanelPresenter.h"

using namespace appkit;
using foundation::Value;
using orvex::test::PluginEnvironment;

namespace {

// What the view plays when no file is active; tests compare it with `shownFile`.
const std::string kChronicle = "Vistrel Feed Chronicle.qtz";
const char* const kFeedToolTip =
    "Download the Vistrel RSS Visualizer Quartz composition to use RSS feeds support";

// Ties one view to its configure sheet and to the recorders for the open panel and for launched
// programs. `open` has to run before anything else here, since `view` and `window` are empty until
// then. The environment is held by reference and must outlive this object.
class PreferencesSheet {
public:
    explicit PreferencesSheet(PluginEnvironment& env) : env(env) {}

    // The view as the host runs it, and its sheet as the host shows it: ending the sheet closes its window.
    // `afterLoad`: once the view has loaded its composition, else before the run loop has turned at all.
    void open(bool afterLoad = true) {
        view = env.makeView();
        if (afterLoad) env.run.runDue();
        window = view->configureSheet();
        // A failure here leaves `open` only, with `window` still empty for the caller.
        ASSERT_TRUE(window);
        // The handler keeps its own pointer to this window, so it closes the right one even after
        // a later `open` has replaced the member.
        NSApplication::sharedApplication()->beginSheet(window, nullptr,
                                                       [w = window](NSModalResponse) { w->close(); });
        if (afterLoad) env.run.runDue();
    }

    template <class Control>
    std::shared_ptr<Control> control(const std::string& identifier) const {
        // Only direct subviews of the content view are searched, and both the type and the
        // identifier have to match.
        for (const auto& subview : window->contentView()->subviews()) {
            auto found = std::dynamic_pointer_cast<Control>(subview);
            if (found && found->identifier() == identifier) return found;
        }
        // A missing control fails the test but still yields a blank one, so that chained calls do
        // not dereference null.
        ADD_FAILURE() << "no control " << identifier;
        return std::make_shared<Control>();
    }
    std::shared_ptr<NSTableView> table() const { return control<NSTableView>("compositionsTable"); }
    void click(const std::string& button) {
        // The click alone is not enough: work such as taking up the open panel's answer waits for
        // the run loop, so its due tasks run before the caller looks at the result.
        control<NSButton>(button)->performClick();
        env.run.runDue();
    }
    void type(const std::string& field, const std::string& text) {
        // One key event is sent per byte, so the text has to be ASCII; a longer UTF-8 character
        // would be split.
        for (char c : text) {
            control<NSTextField>(field)->keyDown(*orvex::test::keyPress(kVK_None, std::string(1, c)));
        }
        env.run.runDue();
    }
    void press(unsigned short key, const std::string& characters = "") {
        // The key goes straight to the table, whichever control has the focus.
        table()->keyDown(*orvex::test::keyPress(key, characters));
        env.run.runDue();
    }
    void add(const std::vector<std::string>& paths) {
        // The answer has to be set before the click, because the panel that opens takes it from
        // there.
        person.choose(paths);
        click("addButton");
    }
    void menuItem(long row, const std::string& title) {
        // The right click opens the menu and fixes the row its items act on. Row -1 stands for the
        // area below the rows.
        auto menu = table()->rightClickRow(row);
        ASSERT_TRUE(menu);
        menu->performActionForItemAtIndex(menu->indexOfItemWithTitle(title));
        env.run.runDue();
    }

    std::vector<std::string> rows() const {
        std::vector<std::string> names;
        for (long row = 0; row < table()->numberOfRows(); ++row) {
            // Each cell is expected to hold a string; the result is dereferenced without a check.
            names.push_back(*table()->objectValue(0, row).string());
        }
        return names;
    }
    Value stored(const std::string& key) const { return env.defaults()->objectForKey(key); }
    Value storedList(const std::vector<std::string>& paths) const {
        // Each path becomes a string value. Lists with entries of another kind are built by hand
        // in the tests.
        return Value(Value::Array(paths.begin(), paths.end()));
    }
    // What a later process reads back: the file the domain was synchronised to.
    Value storedOnDisk(const std::string& key) const {
        // Drops what the defaults hold in memory. A value that was set but never synchronised is
        // missing afterwards, while `stored` would still have found it.
        foundation::NSUserDefaults::resetForTesting();
        return env.defaults()->objectForKey(key);
    }
    std::string shownFile() const {
        auto composition = view->viewQuartzComposition();
        auto path = composition ? composition->loadedPath() : std::nullopt;
        // Gives the last path component, or an empty string when there is no composition view or
        // it has loaded nothing.
        return path ? std::filesystem::path(*path).filename().string() : "";
    }
    // Whether the view went through a reload since `before`: it then plays in a new composition view.
    bool reloadedSince(const std::shared_ptr<quartz::QCView>& before) {
        // The clock moves on half a second to let a pending reload finish. The caller's shared
        // pointer keeps the old view alive, so a new one cannot reuse its address and compare
        // equal.
        env.run.advance(0.5);
        return view->viewQuartzComposition() && view->viewQuartzComposition() != before;
    }

    PluginEnvironment& env;
    orvex::test::RecordingOpenPanelPresenter person;
    orvex::test::RecordingLauncher tools;
    std::shared_ptr<OrvexView> view;
    std::shared_ptr<NSWindow> window;
};

class PreferencesWCTest : public ::testing::Test {
protected:
    std::string composition(const std::string& name) {
        // Copies a built-in composition under a new name, so the path leads to a real file that
        // can be loaded and bookmarked.
        return env.makeComposition(name, PluginEnvironment::builtInComposition("Cover Art Still"));
    }
    PluginEnvironment env;
    // Declared after `env` because it keeps a reference to it; members are built in order and
    // destroyed in reverse.
    PreferencesSheet sheet{env};
};

TEST(PreferencesWCSheet, TheFirstRefreshStoresRandomOffAndShowsVersionAndMusicNotice) {
    for (const char* system : {"10.13.6", "10.14", "14.0"}) {
        PluginEnvironment env(system);
        // Nothing is stored before the sheet opens, so the value found below was written by its
        // first refresh.
        EXPECT_TRUE(env.defaults()->objectForKey("Use Random Screen Saver").isNil());
        PreferencesSheet sheet(env);
        sheet.open();
        EXPECT_EQ(sheet.stored("Use Random Screen Saver"), Value(false)) << system;
        EXPECT_EQ(sheet.control<NSButton>("randomCheckbox")->state(), NSControlStateValueOff);
        EXPECT_EQ(sheet.control<NSTextField>("versionLabel")->stringValue(), "Version 1.0 (1)");
        // The notice is hidden on 10.13.6 and shown on both later systems; 10.14 is the boundary
        // case.
        EXPECT_EQ(sheet.control<NSTextField>("musicAppsLabel")->isHidden(), std::string(system) == "10.13.6")
            << system;
    }
}

TEST_F(PreferencesWCTest, CancelKeepsEveryChangeAndClosingAlwaysReloads) {
    for (const char* button : {"cancelButton", "okButton"}) {
        sheet.open();
        const std::string clock = composition("Clock.qtz");
        sheet.add({clock});
        sheet.click("randomCheckbox");
        // Taken after the changes and before the button, so the new view seen below can only come
        // from closing.
        auto before = sheet.view->viewQuartzComposition();
        sheet.click(button);
        EXPECT_FALSE(sheet.window->isVisible());
        // The view lets go of its sheet controller on closing, and the next round's `open` gets a
        // fresh one.
        EXPECT_FALSE(sheet.view->preferencesWC());
        EXPECT_TRUE(sheet.reloadedSince(before)) << button;
        EXPECT_EQ(sheet.storedOnDisk("Files Paths"), sheet.storedList({clock})) << button;
        EXPECT_EQ(sheet.storedOnDisk("Active File Path"), Value(clock));
        EXPECT_EQ(sheet.storedOnDisk("Use Random Screen Saver"), Value(true));
        // Clears the way for the second button. Otherwise the file would be listed twice, and the
        // click on the checkbox would turn random off instead of on.
        env.defaults()->setObject(Value(), "Files Paths");
        env.defaults()->setBool(false, "Use Random Screen Saver");
    }
}

TEST_F(PreferencesWCTest, TurningRandomOnStoresItAtOnceWithoutTellingTheView) {
    sheet.open();
    auto before = sheet.view->viewQuartzComposition();
    sheet.click("randomCheckbox");
    EXPECT_EQ(sheet.storedOnDisk("Use Random Screen Saver"), Value(true));
    EXPECT_FALSE(sheet.reloadedSince(before));
}

TEST_F(PreferencesWCTest, TheSearchMatchesFileNamesOnly) {
    sheet.open();
    // Face.qtz lies in a folder called Clocks. Its path contains the search text but its name does
    // not, so it must disappear from the list.
    sheet.add({composition("Clock.qtz"), composition("AlarmClock.qtz"), composition("Clocks/Face.qtz")});
    EXPECT_EQ(sheet.rows(), (std::vector<std::string>{"Clock.qtz", "AlarmClock.qtz", "Face.qtz"}));
    sheet.type("searchField", "clock");
    EXPECT_EQ(sheet.rows(), (std::vector<std::string>{"Clock.qtz", "AlarmClock.qtz"}));
    // Five deletions match the five letters of "clock"; an empty search shows all rows again.
    for (int i = 0; i < 5; ++i) sheet.control<NSSearchField>("searchField")->deleteBackward();
    sheet.env.run.runDue();
    EXPECT_EQ(sheet.rows().size(), 3u);
}

TEST_F(PreferencesWCTest, AddingStoresBookmarksAndMakesTheLastFileActiveShownOnlyOnceTheSheetCloses) {
    sheet.open();
    const std::string a = composition("A.qtz"), b = composition("B.qtz"), c = composition("C.qtz");
    auto before = sheet.view->viewQuartzComposition();
    sheet.add({a, b, c});
    auto panel = sheet.person.panels().at(0);
    EXPECT_TRUE(panel->canChooseFiles());
    EXPECT_FALSE(panel->canChooseDirectories());
    EXPECT_TRUE(panel->allowsMultipleSelection());
    EXPECT_EQ(panel->allowedFileTypes(), std::vector<std::string>{"qtz"});

    EXPECT_EQ(sheet.storedOnDisk("Files Paths"), sheet.storedList({a, b, c}));
    EXPECT_EQ(sheet.storedOnDisk("Active File Path"), Value(c));
    EXPECT_EQ(sheet.table()->selectedRow(), 2);
    // Bookmarks are kept in the standard defaults under the bare path, not in the domain that
    // holds the list and the active path.
    for (const auto& path : {a, b, c}) {
        EXPECT_TRUE(foundation::NSUserDefaults::standardUserDefaults()->objectForKey(path).bytes()) << path;
    }
    // Three added files leave three such log lines, although all three bookmarks were stored.
    EXPECT_EQ(env.logs.countLog("error "), 3u);
    // The active path has already changed on disk, yet the view goes on playing the old
    // composition. Only closing the sheet brings the new one up.
    EXPECT_FALSE(sheet.reloadedSince(before));
    EXPECT_EQ(sheet.shownFile(), kChronicle);

    sheet.click("okButton");
    sheet.env.run.advance(0.5);
    EXPECT_EQ(sheet.shownFile(), "C.qtz");
}

// The list, the active path and the bookmark's key hold the path as the panel gives it; a name the
// settings could not store as a text is refused at the panel, with its reason in the log.
TEST_F(PreferencesWCTest, AddedFilesAreKeptByTheirStandardPathAndANameThatIsNoUTF8IsRefused) {
    sheet.open();
    const std::string clock = composition("Clock.qtz");
    // The byte \377 cannot occur in UTF-8, so this name has no valid text form although the file
    // exists.
    const std::string odd = composition("Cl\377ck.qtz");
    const std::string folder = std::filesystem::path(clock).parent_path().string();
    // The detour goes up from the Compositions folder and back into it, with a doubled slash. It
    // names the same file, so what is stored must be the plain path.
    sheet.add({folder + "/./../Compositions//Clock.qtz", odd});
    EXPECT_EQ(sheet.storedOnDisk("Files Paths"), sheet.storedList({clock}));
    EXPECT_EQ(sheet.storedOnDisk("Active File Path"), Value(clock));
    auto standard = foundation::NSUserDefaults::standardUserDefaults();
    EXPECT_TRUE(standard->objectForKey(clock).bytes());
    EXPECT_EQ(sheet.rows(), std::vector<std::string>{"Clock.qtz"});
    EXPECT_EQ(sheet.person.refusals(), std::vector<std::string>{"its name is not valid UTF-8"});
    EXPECT_EQ(env.logs.countLog("Open panel: " + odd + " cannot be chosen: its name is not valid UTF-8"), 1u);
}

TEST_F(PreferencesWCTest, AFileWhoseBookmarkCannotBeMadeIsAddedAndLosesItsOldBookmark) {
    sheet.open();
    const std::string gone = composition("Gone.qtz");
    auto standard = foundation::NSUserDefaults::standardUserDefaults();
    // Stands for a bookmark left from an earlier time, so the test can tell a removed entry from
    // one that was never there.
    standard->setObject(Value::data({1, 2, 3}), gone);
    sheet.person.choose({gone});
    // The button is clicked directly and not through `click`, which would run the loop at once.
    // This leaves a gap between the choice and its handling in which the file can vanish.
    sheet.control<NSButton>("addButton")->performClick();
    std::filesystem::remove(gone);  // after the person chose it, before the sheet took it
    sheet.env.run.runDue();
    EXPECT_EQ(sheet.stored("Files Paths"), sheet.storedList({gone}));
    EXPECT_TRUE(standard->objectForKey(gone).isNil());
    std::vector<std::string> errors;
    for (const auto& line : env.logs.logLines()) {
        // `rfind` with position 0 matches at the start only, so this is a prefix test.
        if (line.rfind("error ", 0) == 0) errors.push_back(line);
    }
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("error Error Domain=", 0), 0u) << errors[0];
}

TEST_F(PreferencesWCTest, AddingAndRemovingKeepEveryEntryTheyDoNotChange) {
    const std::string a = composition("A.qtz"), b = composition("B.qtz"), c = composition("C.qtz");
    // The 42 is no path: the table leaves it out, but it has to survive every rewrite of the
    // stored list, in its place.
    env.defaults()->setObject(Value(Value::Array{Value(a), Value(42), Value(b)}), "Files Paths");
    env.defaults()->setObject(Value(a), "Active File Path");
    sheet.open();
    EXPECT_EQ(sheet.rows(), (std::vector<std::string>{"A.qtz", "B.qtz"}));

    // Removes A, the active file. The new file then goes to the end of what is left, after the 42
    // and B.
    sheet.click("removeButton");
    EXPECT_EQ(sheet.storedOnDisk("Files Paths"), Value(Value::Array{Value(42), Value(b)}));
    sheet.add({c});
    EXPECT_EQ(sheet.storedOnDisk("Files Paths"), Value(Value::Array{Value(42), Value(b), Value(c)}));
    EXPECT_EQ(sheet.rows(), (std::vector<std::string>{"B.qtz", "C.qtz"}));
}

TEST_F(PreferencesWCTest, AFileAddedTwiceIsListedTwiceAndRemovedEntirely) {
    sheet.open();
    const std::string clock = composition("Clock.qtz");
    sheet.add({clock});
    sheet.add({clock});
    EXPECT_EQ(sheet.rows(), (std::vector<std::string>{"Clock.qtz", "Clock.qtz"}));
    // Removal goes by path and not by row, so one click takes both entries. The active path is
    // then an empty string and not a missing value.
    sheet.click("removeButton");
    EXPECT_TRUE(sheet.rows().empty());
    EXPECT_EQ(sheet.storedOnDisk("Files Paths"), sheet.storedList({}));
    EXPECT_EQ(sheet.storedOnDisk("Active File Path"), Value(""));
}

TEST(PreferencesWCList, RemovingMakesTheFollowingOrElseThePreviousFileActiveAndReloads) {
    struct Case {
        std::vector<std::string> names;
        long removed;
        std::string active, shown;
    };
    // Removing row 1 of three activates C, the one that followed. Removing row 2 has no follower
    // and falls back to B. After the only file is gone the active path is empty and the built-in
    // composition plays.
    const Case cases[] = {
        {{"A.qtz", "B.qtz", "C.qtz"}, 2, "B.qtz", "B.qtz"},
        {{"A.qtz", "B.qtz", "C.qtz"}, 1, "C.qtz", "C.qtz"},
        {{"A.qtz", "B.qtz", "C.qtz"}, 0, "B.qtz", "B.qtz"},
        {{"A.qtz"}, 0, "", kChronicle},
    };
    for (const auto& c : cases) {
        PluginEnvironment env;
        PreferencesSheet sheet(env);
        sheet.open();
        std::vector<std::string> paths;
        for (const auto& name : c.names) {
            paths.push_back(
                env.makeComposition(name, PluginEnvironment::builtInComposition("Cover Art Still")));
        }
        sheet.add(paths);
        sheet.table()->clickRow(c.removed);
        // Choosing a row reloads the view as well. That reload has to be over before `before` is
        // taken, or it could pass for the one caused by the removal.
        sheet.env.run.advance(0.5);
        auto before = sheet.view->viewQuartzComposition();
        sheet.click("removeButton");
        // The stored value is a string even after the last removal, so it can be dereferenced
        // here.
        const std::string active = *sheet.stored("Active File Path").string();
        EXPECT_EQ(active.empty() ? "" : std::filesystem::path(active).filename().string(), c.active)
            << c.removed;
        EXPECT_TRUE(sheet.reloadedSince(before));
        EXPECT_EQ(sheet.shownFile(), c.shown) << c.removed;
        if (!c.active.empty()) {
            EXPECT_EQ(sheet.rows().at(static_cast<std::size_t>(sheet.table()->selectedRow())), c.active);
        }
    }
}

TEST_F(PreferencesWCTest, ChoosingARowMakesItActiveAndReloadsTheView) {
    sheet.open();
    const std::string a = composition("A.qtz"), b = composition("B.qtz");
    sheet.add({a, b});
    auto before = sheet.view->viewQuartzComposition();
    // B, added last, is active and selected in row 1; the arrow moves the selection to row 0,
    // which is A.
    sheet.press(kVK_UpArrow);
    EXPECT_EQ(sheet.storedOnDisk("Active File Path"), Value(a));
    EXPECT_TRUE(sheet.reloadedSince(before));
    EXPECT_EQ(sheet.shownFile(), "A.qtz");
}

TEST_F(PreferencesWCTest, ASearchHidingTheActiveFileLeavesTheSelectionAndRemoveStillTakesTheActiveFile) {
    sheet.open();
    const std::string clock = composition("Clock.qtz"), alarm = composition("AlarmClock.qtz"),
                      face = composition("Face.qtz");
    sheet.add({clock, alarm, face});
    sheet.table()->clickRow(0);
    sheet.type("searchField", "alarm");
    EXPECT_EQ(sheet.rows(), std::vector<std::string>{"AlarmClock.qtz"});
    // The selected row number stays 0 although that row now shows AlarmClock.qtz. The selection
    // and the active file differ from here on.
    EXPECT_EQ(sheet.table()->selectedRow(), 0);
    EXPECT_EQ(sheet.stored("Active File Path"), Value(clock));
    // The active file is not among the rows the search left, which `fileIndex` reports as -1.
    EXPECT_EQ(sheet.view->preferencesWC()->fileIndex(), -1);
    // Removal follows the stored active path and not the highlighted row, so Clock.qtz goes. The
    // next file of the whole list, AlarmClock.qtz, becomes active.
    sheet.click("removeButton");
    EXPECT_EQ(sheet.stored("Files Paths"), sheet.storedList({alarm, face}));
    EXPECT_EQ(sheet.stored("Active File Path"), Value(alarm));
}

TEST_F(PreferencesWCTest, TheContextMenuWorksOnTheClickedRowAndNotOnTheEmptyArea) {
    sheet.open();
    const std::string a = composition("A.qtz"), b = composition("B.qtz");
    sheet.add({a, b});
    auto menu = sheet.table()->rightClickRow(0);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->title(), "Files Menu");
    ASSERT_EQ(menu->numberOfItems(), 3);
    EXPECT_TRUE(menu->itemAtIndex(1)->isSeparatorItem());

    // Both commands must do nothing without a clicked row, even though a file is active.
    for (const char* item : {"Delete", "Show in Finder"}) sheet.menuItem(-1, item);
    EXPECT_EQ(sheet.stored("Files Paths"), sheet.storedList({a, b}));
    EXPECT_TRUE(sheet.tools.launches().empty());

    sheet.menuItem(1, "Show in Finder");
    ASSERT_EQ(sheet.tools.launches().size(), 1u);
    // The ninth argument carries the file as a URL; `at` throws if the command line is shorter.
    EXPECT_EQ(sheet.tools.launches()[0].at(8),
              "array:string:" + foundation::NSURL::fileURLWithPath(b)->absoluteString());
    // B is active as the last file added, yet A goes: the menu acts on the clicked row, and the
    // active path stays as it was.
    sheet.menuItem(0, "Delete");
    EXPECT_EQ(sheet.stored("Files Paths"), sheet.storedList({b}));
    EXPECT_EQ(sheet.stored("Active File Path"), Value(b));
}

TEST_F(PreferencesWCTest, TheDeleteKeyRemovesTheActiveFileAndForwardDeleteDoesNothing) {
    sheet.open();
    const std::string a = composition("A.qtz"), b = composition("B.qtz");
    sheet.add({a, b});
    sheet.press(kVK_ForwardDelete);
    EXPECT_EQ(sheet.stored("Files Paths"), sheet.storedList({a, b}));
    // The Delete key comes with the character 0x7f, as on a Mac keyboard. It removes B, which is
    // active as the last file added.
    sheet.press(kVK_Delete, "\x7f");
    EXPECT_EQ(sheet.stored("Files Paths"), sheet.storedList({a}));
}

TEST_F(PreferencesWCTest, TheWebPageActionOpensTheCompositionsPage) {
    sheet.open();
    sheet.click("webpageButton");
    // The whole list is compared, so one click must start exactly one program.
    EXPECT_EQ(
        sheet.tools.launches(),
        (std::vector<std::vector<std::string>>{{"xdg-open", "http://vistrel.example/apps/vistrel/quartz/"}}));
}

// The feed publisher stores "Is RSS Visualizer" for the active composition the view loads; the field
// follows it.
TEST(PreferencesWCFeedField, ShowsTheActiveCompositionsAddressEnabledOnlyForFeedCompositions) {
    const std::string url = "http://127.0.0.1:9/feed.xml";
    struct Case {
        const char* what;
        const char* composition;  // what Clock.qtz is a copy of; nullptr: no active file
        Value url;
        bool enabled;
        std::string text;
    };
    // Enabling and text are separate: an address stored for an ordinary composition is shown in a
    // disabled field. Without an active file the text is empty even though an address is stored
    // under the name Clock.qtz.
    const Case cases[] = {
        {"no active file", nullptr, Value(url), false, ""},
        {"not a feed composition", "Cover Art Still", Value(url), false, url},
        {"a feed composition", "Vistrel Feed Chronicle", Value(url), true, url},
        {"no address yet", "Vistrel Feed Chronicle", Value(), true, ""},
    };
    for (const auto& c : cases) {
        PluginEnvironment env;
        if (c.composition) {
            const std::string path =
                env.makeComposition("Clock.qtz", PluginEnvironment::builtInComposition(c.composition));
            env.defaults()->setObject(Value(Value::Array{Value(path)}), "Files Paths");
            env.defaults()->setObject(Value(path), "Active File Path");
        }
        // Keyed by file name: a file of the same name elsewhere shares the settings.
        env.defaults()->setObject(c.url, "Clock.qtz: RSS URL");
        PreferencesSheet sheet(env);
        // The composition is loaded before the sheet opens, so the flag that says whether it takes
        // a feed is already stored when the field is first set up.
        sheet.open();
        auto label = sheet.control<NSTextField>("rssURLLabel");
        auto field = sheet.control<NSTextField>("rssURLTextField");
        EXPECT_EQ(field->isEnabled(), c.enabled) << c.what;
        EXPECT_EQ(label->isEnabled(), c.enabled) << c.what;
        EXPECT_EQ(label->textColor(), c.enabled ? NSColor::textColor() : NSColor::secondaryLabelColor())
            << c.what;
        EXPECT_EQ(field->stringValue(), c.text) << c.what;
        EXPECT_EQ(label->toolTip(), kFeedToolTip);
        EXPECT_EQ(field->toolTip(), kFeedToolTip);
    }
}

TEST(PreferencesWCFeedField, IsEnabledOnceTheViewHasSeenANewCompositionTakeTheFeed) {
    PluginEnvironment env;
    const std::string path =
        env.makeComposition("Clock.qtz", PluginEnvironment::builtInComposition("Vistrel Feed Chronicle"));
    env.defaults()->setObject(Value(Value::Array{Value(path)}), "Files Paths");
    env.defaults()->setObject(Value(path), "Active File Path");
    PreferencesSheet sheet(env);
    // The sheet opens before the run loop has turned, so the flag has not been stored and the
    // field starts disabled.
    sheet.open(false);
    auto field = sheet.control<NSTextField>("rssURLTextField");
    EXPECT_FALSE(field->isEnabled());
    env.run.advance(0.5);  // the view loads the file; the feed publisher refreshes the open sheet
    EXPECT_EQ(env.defaults()->objectForKey("Clock.qtz: Is RSS Visualizer"), Value(true));
    // The same field object is checked again: the open sheet has to be refreshed in place, without
    // being reopened.
    EXPECT_TRUE(field->isEnabled());
}

TEST_F(PreferencesWCTest, ConfirmingTheFeedAddressStoresItAndReloadsTheView) {
    // No such file is needed. The settings are looked up by its last component, and the flag is
    // set by hand in place of a load.
    env.defaults()->setObject(Value("/b/Clock.qtz"), "Active File Path");
    env.defaults()->setBool(true, "Clock.qtz: Is RSS Visualizer");
    sheet.open();
    auto field = sheet.control<NSTextField>("rssURLTextField");
    // The second round confirms an empty address, which is stored as an empty string and also
    // reloads the view.
    for (const std::string text : {"http://127.0.0.1:9/feed.xml", ""}) {
        while (!field->stringValue().empty()) field->deleteBackward();
        sheet.type("rssURLTextField", text);
        // Taken after the typing, so the reload can only come from the Return key.
        auto before = sheet.view->viewQuartzComposition();
        field->keyDown(*orvex::test::keyPress(kVK_Return, "\r"));
        EXPECT_EQ(sheet.stored("Clock.qtz: RSS URL"), Value(text));
        EXPECT_TRUE(sheet.reloadedSince(before)) << text;
    }
}

}  // namespace

namespace {

// The compositions page's host comes from the bundle's settings: it can say where the page is, never
// what is opened.
TEST(PreferencesWCWebPage, OpensThePageOnlyOnAHostNamedByTheSetting) {
    // A host may carry a port. A path, a user name, a leading dash, a space or an empty text is
    // refused, which the empty second entry stands for.
    const std::pair<std::string, std::string> cases[] = {
        {"vistrel.example:8080", "http://vistrel.example:8080/apps/vistrel/quartz/"},
        {"evil.example/x?", ""},
        {"user@evil.example", ""},
        {"-n", ""},
        {"two words", ""},
        {"", ""},
    };
    for (const auto& [host, opened] : cases) {
        PluginEnvironment env;
        const auto bundle = std::filesystem::path(env.home.path()) / "Orvex.saver";
        std::filesystem::create_directories(bundle / "Contents" / "Resources");
        // The sheet loads its controls from the bundle registered for its class, so this makeshift
        // bundle needs its own copy of the nib.
        std::filesystem::copy_file(std::string(ORVEX_BUNDLE_DIR) + "/Contents/Resources/PreferencesWC.nib",
                                   bundle / "Contents" / "Resources" / "PreferencesWC.nib");
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before the bundle is read.
        std::ofstream(bundle / "Contents" / "Info.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
               "<key>CFBundleIdentifier</key><string>org.orvex.saver</string>"
               "<key>OrvexCompositionsPageHost</key><string>"
            << host << "</string></dict></plist>";
        // Has to come before the sheet is made, which takes both the nib and the host setting from
        // the registered bundle.
        foundation::NSBundle::registerBundleForClass("PreferencesWC",
                                                     foundation::NSBundle::bundleWithPath(bundle));
        PreferencesSheet sheet(env);
        sheet.open();
        sheet.click("webpageButton");
        const auto launches = sheet.tools.launches();
        if (opened.empty()) {
            EXPECT_TRUE(launches.empty()) << host;
            // A refused host leaves one log line that names it, so a wrong setting can be told
            // from a button that does nothing.
            EXPECT_EQ(env.logs.countLog("The compositions page host " + host + " is no host name"), 1u)
                << host;
        } else {
            EXPECT_EQ(launches, (std::vector<std::vector<std::string>>{{"xdg-open", opened}})) << host;
        }
        // The registration is shared by the whole process. Without this, later tests would go on
        // using this case's bundle.
        foundation::NSBundle::registerBundleForClass("PreferencesWC",
                                                     foundation::NSBundle::bundleWithPath(ORVEX_BUNDLE_DIR));
    }
}

}  // namespace
