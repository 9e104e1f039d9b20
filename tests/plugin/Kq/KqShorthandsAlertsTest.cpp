/*
 * Checks the alert and prompt helpers, the placing of windows and the lookup of the window under
 * the mouse. Alerts run without a person: a scripted presenter holds a queue of steps, each alert
 * that is run uses up the next one, and what was on show is recorded for later checks. The steps
 * must therefore be queued before the helper is called and in the order of the calls. Prompts
 * build on the same alerts and turn the button's answer into the field's text or into no value.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Kq/Classes/KqShorthands.h"
#include "appkit/NSButton.h"
#include "appkit/NSCell.h"
#include "appkit/NSEventInputState.h"
#include "appkit/NSMenuItem.h"
#include "appkit/NSPopUpButton.h"
#include "appkit/NSScreen.h"
#include "appkit/NSTextField.h"
#include "appkit/NSWindow.h"
#include "dispatch/DispatchQueue.h"
#include "foundation/NSBundle.h"
#include "support/KeyEvents.h"
#include "support/LogCapture.h"
#include "support/ManualRunLoop.h"
#include "support/ScriptedAlertPresenter.h"
#include "support/TemporaryHome.h"
#include "support/UserLocale.h"

using appkit::NSAlertFirstButtonReturn;
using appkit::NSMakeRect;
using kq::NSAlertMembers;
using orvex::test::keyPress;
using orvex::test::ScriptedAlertPresenter;

namespace {

class KqShorthandsAlertsTest : public ::testing::Test {
protected:
    orvex::test::ManualRunLoop runLoop;
    orvex::test::LogCapture log;
};

TEST_F(KqShorthandsAlertsTest, AlertsCarryTheirTextsAndButtonsAndAnswerWithTheButtonsPosition) {
    // A missing informative text becomes an empty string, not an absent one.
    auto alert = NSAlertMembers::alertAskCustom("Delete?", std::nullopt, {"Delete", "Cancel", "Later"});
    EXPECT_EQ("Delete?", alert->messageText());
    EXPECT_EQ("", alert->informativeText());
    EXPECT_EQ("Note", NSAlertMembers::init("m", "Note")->informativeText());

    // Answers count up from NSAlertFirstButtonReturn, which is 1000, so the third button gives
    // 1002.
    for (std::size_t button : {0u, 1u, 2u}) {
        ScriptedAlertPresenter person;
        person.then(ScriptedAlertPresenter::press(button));
        EXPECT_EQ(NSAlertFirstButtonReturn + static_cast<long>(button),
                  NSAlertMembers::alertAsk("Delete?", "It goes for good.", {"Delete", "Cancel", "Later"}));
        ASSERT_EQ(1u, person.shown().size());
        EXPECT_TRUE(person.shown()[0].modal);
        EXPECT_EQ("It goes for good.", person.shown()[0].informativeText);
        // Return goes to the first button and Escape to "Cancel"; "Later" gets no key.
        EXPECT_EQ((std::vector<std::string>{"\r", "\x1b", ""}), person.shown()[0].keyEquivalents);
    }
}

TEST_F(KqShorthandsAlertsTest, ReturnChoosesTheFirstButtonAndEscapeTheCancelButton) {
    ScriptedAlertPresenter person;
    // Each step answers one alert, so the three steps here serve the three calls below in turn.
    person.then(ScriptedAlertPresenter::keys({keyPress(appkit::kVK_Return, "\r")}));
    person.then(ScriptedAlertPresenter::keys({keyPress(appkit::kVK_Escape, "\x1b")}));
    // Without its key equivalent Return does nothing; the person then presses the second button.
    person.then(ScriptedAlertPresenter::keys({keyPress(appkit::kVK_Return, "\r")}));
    EXPECT_EQ(1000, NSAlertMembers::alertAsk("Save?", std::nullopt, {"Save", "Cancel"}));
    EXPECT_EQ(1001, NSAlertMembers::alertAsk("Save?", std::nullopt, {"Save", "Cancel"}));
    auto answered = [] {
        return NSAlertMembers::alertAskDisablingDefaultButton("Erase?", std::nullopt, {"Erase", "Keep"});
    };
    EXPECT_EQ(appkit::NSModalResponseAbort, answered());  // Return chose nothing: the script aborts it
    ASSERT_EQ(3u, person.shown().size());
    EXPECT_EQ((std::vector<std::string>{"Erase", "Keep"}), person.shown()[2].buttonTitles);
    // Neither button has a key, so no keystroke can erase by accident. Without this the Return
    // above would have answered 1000.
    EXPECT_EQ((std::vector<std::string>{"", ""}), person.shown()[2].keyEquivalents);
}

// With nobody to press a button a modal run would wait for ever, so the alert answers abort at
// once and logs it. The prompt turns that answer into no value, the same as a cancelled one.
TEST_F(KqShorthandsAlertsTest, WithoutAPresenterAnAlertAnswersAbortAtOnceAndSaysSo) {
    EXPECT_EQ(appkit::NSModalResponseAbort, NSAlertMembers::alertAsk("Quit?", std::nullopt, {"Quit"}));
    EXPECT_EQ(std::nullopt, NSAlertMembers::askCustomValue("Name?", std::nullopt, 200, "x", "", {"OK"}));
    EXPECT_EQ(
        std::vector<std::string>({"NSAlert: no presenter shows \"Quit?\": it answers NSModalResponseAbort",
                                  "NSAlert: no presenter shows \"Name?\": it answers NSModalResponseAbort"}),
        log.logLines());
}

TEST_F(KqShorthandsAlertsTest, TheModalRunTakesMainQueueWorkWhileTheSaversTimersWait) {
    bool performed = false, queued = false;
    // Both pieces of work are already due when the alert opens. The modal run drains the main
    // queue but leaves the run loop's timers alone until runDue() is called.
    runLoop.loop().schedule(0, [&] { performed = true; });
    dispatch::DispatchQueue::main().async([&] { queued = true; });
    ScriptedAlertPresenter person;
    // These start as the opposite of what is expected, so the test fails if the step does not run
    // at all.
    bool performedDuringAlert = true, queuedDuringAlert = false;
    person.then([&](appkit::NSAlert& alert) {
        performedDuringAlert = performed;
        queuedDuringAlert = queued;
        alert.pressButtonAtIndex(0);
    });
    EXPECT_EQ(1000, NSAlertMembers::alertAsk("Wait", std::nullopt, {"OK"}));
    EXPECT_FALSE(performedDuringAlert);
    EXPECT_TRUE(queuedDuringAlert);
    runLoop.runDue();
    EXPECT_TRUE(performed);
}

TEST_F(KqShorthandsAlertsTest, PromptsGiveTheFieldTextForTheFirstButtonOnly) {
    // An expected value of std::nullopt means another button was chosen, which is different from
    // an empty string, where the person confirmed an emptied field.
    struct Case {
        std::vector<std::string> buttons;
        ScriptedAlertPresenter::Step step;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {{"Rename", "Cancel"}, ScriptedAlertPresenter::typeAndReturn("Report 2"), "Report 2"},
        {{"Rename", "Cancel"}, ScriptedAlertPresenter::typeAndReturn(""), ""},  // cleared: still an answer
        {{"Rename", "Cancel"}, ScriptedAlertPresenter::press(1), std::nullopt},
        {{"Rename", "Skip", "Cancel"}, ScriptedAlertPresenter::press(2), std::nullopt},
        {{}, ScriptedAlertPresenter::press(0), "Draft"},  // the default OK button answers 1000
    };
    for (const auto& c : cases) {
        ScriptedAlertPresenter person;
        person.then(c.step);
        EXPECT_EQ(c.expected,
                  NSAlertMembers::askCustomValue("Rename", "Shown too", 240, "Draft", "Name", c.buttons));
        ASSERT_EQ(1u, person.shown().size());
        EXPECT_EQ("Shown too", person.shown()[0].informativeText);  // prompts show their informative text
        // The field has the focus and already holds the default text when the alert appears.
        EXPECT_EQ("Draft", person.shown()[0].firstResponderText);
        if (c.buttons.empty()) {
            EXPECT_EQ(std::vector<std::string>{"OK"}, person.shown()[0].buttonTitles);
        }
    }
}

TEST_F(KqShorthandsAlertsTest, TheTwoFieldPromptMovesWithTabAndGivesBothTexts) {
    ScriptedAlertPresenter person;
    // Typing starts behind the existing text, so "!" turns "user" into "user!". Tab then moves to
    // the empty second field, which gets "?", and Return presses the first button.
    person.then(
        ScriptedAlertPresenter::keys({keyPress(appkit::kVK_None, "!"), keyPress(appkit::kVK_Tab, "\t"),
                                      keyPress(appkit::kVK_None, "?"), keyPress(appkit::kVK_Return, "\r")}));
    person.then(ScriptedAlertPresenter::press(1));
    auto values = NSAlertMembers::askCustomValues("Log in", std::nullopt, 200, "user", "", "Name", "Password",
                                                  {"Log In", "Cancel"});
    EXPECT_EQ((NSAlertMembers::Values{"user!", "?"}), values);
    // The presenter noted these texts when the alert appeared, before any key was pressed.
    EXPECT_EQ((std::vector<std::string>{"user", ""}), person.shown()[0].fieldTexts);
    EXPECT_EQ(std::nullopt, NSAlertMembers::askCustomValues("Log in", std::nullopt, 200, "a", "b", "", "",
                                                            {"Log In", "Cancel"}));
}

TEST_F(KqShorthandsAlertsTest, PreparedPromptsAreBuiltAsDescribedAndNotRun) {
    // The caller gets the alert and its field and has to run the alert itself, reading the field
    // afterwards.
    auto [alert, field] = NSAlertMembers::askStringValue("Title", std::nullopt, 150, "Old", {"OK", "Cancel"});
    EXPECT_FALSE(alert->isRunning());
    EXPECT_EQ("Old", field->stringValue());
    EXPECT_EQ(NSMakeRect(10, 34, 150, 24), field->frame());
    // The view is the field's 150 plus 10 on each side, 170 in all. In height the field takes 34
    // to 58 of the 60.
    EXPECT_EQ((appkit::NSSize{170, 60}), alert->accessoryView()->frame().size);
    EXPECT_TRUE(field->cell()->isScrollable());
    EXPECT_EQ(field, alert->window()->initialFirstResponder());
}

TEST_F(KqShorthandsAlertsTest, ThePopUpPromptShowsTheLocalisedButtonsAndOnlyItsField) {
    orvex::test::TemporaryHome home;
    // The main bundle is shared by the whole process, so the old one is kept here and put back at
    // the end.
    auto previous = foundation::NSBundle::mainBundle();
    const std::string folder = home.path() + "/Host";
    std::filesystem::create_directories(folder + "/Contents/Resources/fr.lproj");
    // The prompt looks up its button titles under kOK and kCancel, which is why the bundle needs
    // this table for the language set below.
    std::ofstream(folder + "/Contents/Resources/fr.lproj/Localizable.strings")
        << "\"kOK\" = \"D'accord\";\n\"kCancel\" = \"Annuler\";\n";
    foundation::NSBundle::setMainBundle(foundation::NSBundle::bundleWithPath(folder));
    orvex::test::UserLocale french("fr_FR");
    ScriptedAlertPresenter person;
    person.then(ScriptedAlertPresenter::typeAndReturn("abc"));
    person.then(ScriptedAlertPresenter::press(1));
    // The list of titles passed in has no effect: the localised pair appears with this list and
    // the prompt still works with an empty one.
    EXPECT_EQ("abc", NSAlertMembers::askCustomValueWithPopUp("Code", "Type it", 100, {"ignored"}));
    EXPECT_EQ(std::nullopt, NSAlertMembers::askCustomValueWithPopUp("Code", "Type it", 100, {}));
    EXPECT_EQ((std::vector<std::string>{"D'accord", "Annuler"}), person.shown()[0].buttonTitles);
    EXPECT_EQ(std::vector<std::string>{""}, person.shown()[0].fieldTexts);
    EXPECT_EQ("Type it", person.shown()[0].informativeText);
    // Nothing above uses ASSERT, so a failed check does not return early and this line is still
    // reached.
    foundation::NSBundle::setMainBundle(previous);
}

TEST_F(KqShorthandsAlertsTest, PopUpAlertsSelectTheDefaultTitleOrTheFirstItem) {
    struct Case {
        std::vector<std::string> titles;
        std::optional<std::string> defaultTitle;
        long withPopup, viewPopup;
    };
    // An unknown or missing default selects item 0. An empty list has nothing to select and gives
    // -1, so a caller must check before using the index.
    const Case cases[] = {
        {{"Red", "Green", "Blue"}, "Blue", 2, 2},
        {{"Red", "Green", "Blue"}, "Pink", 0, 0},
        {{"Red", "Green", "Blue"}, std::nullopt, 0, 0},
        {{}, "Red", -1, -1},
    };
    for (const auto& c : cases) {
        auto [alert, popup] =
            NSAlertMembers::alertWithPopup("Colour", "Pick one", c.titles, c.defaultTitle, {"OK"});
        EXPECT_EQ(c.withPopup, popup->indexOfSelectedItem());
        EXPECT_EQ(popup, alert->accessoryView());
        EXPECT_EQ(popup, alert->window()->initialFirstResponder());
        EXPECT_EQ(NSMakeRect(0, 30, 280, 24).size, popup->frame().size);
        EXPECT_EQ(c.titles, popup->itemTitles());
        // Each item's identifier repeats its title, so a choice can be recognised by either.
        for (const auto& item : popup->itemArray()) EXPECT_EQ(item->title(), item->identifier());
        // This variant takes its frame from the caller, whereas the alert above gives its pop-up a
        // fixed size of 280 by 24.
        auto view = NSAlertMembers::alertViewPopupButton(c.titles, c.defaultTitle, NSMakeRect(1, 2, 3, 4));
        EXPECT_EQ(c.viewPopup, view->indexOfSelectedItem());
        EXPECT_EQ(NSMakeRect(1, 2, 3, 4), view->frame());
    }
}

// Stands in for the real mouse and keyboard state. A test changes the fields directly, and later
// NSEvent queries see the new values.
class FakeInputState : public appkit::NSEventInputState {
public:
    appkit::NSEventModifierFlags flags = 0;
    appkit::NSPoint location;
    appkit::NSEventModifierFlags modifierFlags() override { return flags; }
    appkit::NSPoint mouseLocation() override { return location; }
};

TEST_F(KqShorthandsAlertsTest, CentringUsesTheWindowsOwnScreenOriginIncluded) {
    // The screen begins at x = 1440, so a position worked out without the screen's origin would
    // land 1440 points too far left.
    auto second = std::make_shared<appkit::NSScreen>(NSMakeRect(1440, 0, 1920, 1080), foundation::Value());
    struct Case {
        appkit::NSRect window;
        appkit::NSPoint centre, twoThirdsUp;
    };
    // For 800 by 600 the free space is 1120 by 480: half of it gives 560 and 240, and two thirds
    // of the height gives 320. For 2000 by 1200 it is -80 by -120, so the offsets turn negative,
    // -40 with -60 or -80, and the window sticks out evenly at left and right.
    const Case cases[] = {
        {NSMakeRect(0, 0, 800, 600), {1440 + 560, 240}, {1440 + 560, 320}},
        {NSMakeRect(5, 5, 2000, 1200), {1440 - 40, -60}, {1440 - 40, -80}},  // wider and taller than it
    };
    for (const auto& c : cases) {
        appkit::NSWindow window(c.window, second);
        // xCentered gives the offset within the screen; positionCenter adds the screen's origin to
        // it.
        EXPECT_EQ((c.window.size.width > 1920 ? -40.0 : 560.0), kq::xCentered(window));
        kq::positionCenter(window);
        EXPECT_EQ(c.centre, window.frame().origin);
        EXPECT_EQ(c.window.size, window.frame().size);
        kq::positionCenterOn2ThirdsUp(window);
        EXPECT_EQ(c.twoThirdsUp, window.frame().origin);
    }
    // A window without a screen is left where it is, and the offsets come out as 0.
    appkit::NSWindow screenless(NSMakeRect(7, 8, 100, 100));
    kq::positionCenter(screenless);
    kq::positionCenterOn2ThirdsUp(screenless);
    EXPECT_EQ(NSMakeRect(7, 8, 100, 100), screenless.frame());
    EXPECT_EQ(0, kq::xCentered(screenless));
    EXPECT_EQ(0, kq::yCentered(screenless));
}

TEST_F(KqShorthandsAlertsTest, TitleBarHeightAndTheWindowUnderTheMouse) {
    auto plain = std::make_shared<appkit::NSWindow>(NSMakeRect(0, 0, 300, 200));
    EXPECT_EQ(0, kq::titleBarHeight(*plain));
    plain->setStyleMask(appkit::NSWindowStyleMaskTitled);
    EXPECT_EQ(appkit::NSWindow::kTitleBarHeight, kq::titleBarHeight(*plain));

    // The windows overlap between (100, 100) and (300, 200). The point (150, 150) lies in both,
    // (50, 50) in plain alone.
    auto back = std::make_shared<appkit::NSWindow>(NSMakeRect(100, 100, 300, 200));
    plain->orderFront();
    back->orderFront();  // now in front
    EXPECT_NE(plain->windowNumber(), back->windowNumber());
    auto state = std::make_shared<FakeInputState>();
    // The input state is shared by all NSEvent queries, so it is taken out again at the end of the
    // test.
    appkit::NSEvent::setInputState(state);
    state->location = {150, 150};
    EXPECT_EQ(back->windowNumber(), kq::NSWindowMembers::windowNumberAtMouseLocation());
    // Passing a window number makes the search start below that window, so the one behind it is
    // found at the same point.
    EXPECT_EQ(plain->windowNumber(), appkit::NSWindow::windowNumberAtPoint({150, 150}, back->windowNumber()));
    state->location = {50, 50};
    EXPECT_EQ(plain->windowNumber(), kq::NSWindowMembers::windowNumberAtMouseLocation());
    plain->close();
    // The mouse is still at (50, 50), but a closed window no longer counts, so 0 stands for no
    // window.
    EXPECT_EQ(0, kq::NSWindowMembers::windowNumberAtMouseLocation());
    state->location = {5000, 5000};
    EXPECT_EQ(0, kq::NSWindowMembers::windowNumberAtMouseLocation());
    appkit::NSEvent::setInputState(nullptr);
}

}  // namespace
