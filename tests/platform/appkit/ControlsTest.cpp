// The widget models a person works: buttons, text and search fields, menus, and sheets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appkit/NSApplication.h"
#include "appkit/NSButton.h"
#include "appkit/NSEvent.h"
#include "appkit/NSMenu.h"
#include "appkit/NSMenuItem.h"
#include "appkit/NSResponder.h"
#include "appkit/NSSearchField.h"
#include "appkit/NSTextField.h"
#include "appkit/NSWindow.h"
#include "support/KeyEvents.h"
#include "support/LogCapture.h"

using namespace appkit;

namespace {

// A target that records the actions it receives and who sent them.
struct Target : NSResponder {
    // Keeps the sender as a shared pointer, so a test can check that it is the very control or
    // item it built, not just an equal one.
    std::vector<std::pair<std::string, std::shared_ptr<foundation::NSObject>>> received;
    bool tryToPerform(const std::string& action,
                      const std::shared_ptr<foundation::NSObject>& sender) override {
        // Anything but act: goes to the base responder. That is how the menu test gets an action
        // that its target leaves unhandled.
        if (action != "act:") return NSResponder::tryToPerform(action, sender);
        received.emplace_back(action, sender);
        return true;
    }
};

// Builds a control already joined to the target. The test holds its own pointer to the target, so
// it can read the received actions after driving the control.
template <class Control>
std::shared_ptr<Control> wired(const std::shared_ptr<Target>& target, const char* action = "act:") {
    auto control = std::make_shared<Control>();
    control->setTarget(target);
    control->setAction(action);
    return control;
}

TEST(ControlsTest, ACheckboxClickTurnsItOverAndThenSendsItsAction) {
    auto target = std::make_shared<Target>();
    auto box = wired<NSButton>(target);
    box->setButtonType(NSButtonType::Switch);
    box->performClick();
    EXPECT_EQ(box->state(), NSControlStateValueOn);
    // The space bar takes the same path as a click: it turns the state over and sends the action.
    box->keyDown(*orvex::test::keyPress(kVK_Space));
    EXPECT_EQ(box->state(), NSControlStateValueOff);
    // Setting the state from code sends nothing. The click that follows takes Mixed to Off, not to
    // On.
    box->setState(NSControlStateValueMixed);
    box->performClick();
    EXPECT_EQ(box->state(), NSControlStateValueOff);
    // Two clicks and one key press make three actions; the setState call between them adds none.
    ASSERT_EQ(target->received.size(), 3u);
    EXPECT_EQ(target->received[0].second, box);

    // A disabled box ignores the click altogether, so both the state and the count of actions stay
    // as they were.
    box->setEnabled(false);
    box->performClick();
    EXPECT_EQ(box->state(), NSControlStateValueOff);
    EXPECT_EQ(target->received.size(), 3u);
}

TEST(ControlsTest, AnEditableFieldTakesTypingAndSendsItsActionOnReturn) {
    auto target = std::make_shared<Target>();
    auto field = wired<NSTextField>(target);
    field->setEditable(true);
    // The characters come in the event's text, with no key code, so the field must insert them
    // from that text. The last one takes two bytes in UTF-8.
    for (const char* typed : {"h", "t", "é"}) field->keyDown(*orvex::test::keyPress(kVK_None, typed));
    EXPECT_EQ(field->stringValue(), "hté");
    field->keyDown(*orvex::test::keyPress(kVK_Delete));  // one character, both bytes of é
    EXPECT_EQ(field->stringValue(), "ht");
    // The insertion point is at the end after typing, so a forward delete finds nothing to remove.
    field->keyDown(*orvex::test::keyPress(kVK_ForwardDelete));
    EXPECT_EQ(field->stringValue(), "ht");
    // Typing and deleting send nothing in a plain text field; the action waits for Return. The
    // search field below behaves differently.
    EXPECT_TRUE(target->received.empty());
    field->keyDown(*orvex::test::keyPress(kVK_Return, "\r"));
    EXPECT_EQ(target->received.size(), 1u);

    // The first pass is not editable but enabled, the second editable but disabled. Each lacks one
    // of the two conditions, so a field that checked just one of them would fail here.
    for (bool editable : {false, true}) {
        field->setEditable(editable);
        field->setEnabled(!editable);  // a label, then a disabled field: neither takes typing
        field->insertText("x");
        field->insertNewline();
        EXPECT_EQ(field->stringValue(), "ht");
        EXPECT_FALSE(field->acceptsFirstResponder());
    }
    EXPECT_EQ(target->received.size(), 1u);
}

TEST(ControlsTest, ASearchFieldSendsItsActionAtEveryChange) {
    auto target = std::make_shared<Target>();
    auto search = wired<NSSearchField>(target);
    search->insertText("cl");
    search->insertText("o");
    // A deletion counts as a change too: two insertions and one deletion give the three actions,
    // with no Return pressed.
    search->deleteBackward();
    EXPECT_EQ(search->stringValue(), "cl");
    EXPECT_EQ(target->received.size(), 3u);
}

TEST(ControlsTest, AMenuItemSendsItsActionWithItselfAsTheSender) {
    // Must exist before the menu is used, since the line about the unhandled action is logged
    // while the item is performed.
    orvex::test::LogCapture logs;
    auto target = std::make_shared<Target>();
    NSMenu menu("Files Menu");
    auto item = std::make_shared<NSMenuItem>("Show", "act:", "");
    item->setTarget(target);
    auto unknown = std::make_shared<NSMenuItem>("Other", "unknownAction:", "");
    unknown->setTarget(target);
    menu.addItem(item);
    menu.addItem(NSMenuItem::separatorItem());
    menu.addItem(unknown);
    // The separator takes up an index of its own: Show is 0, the separator 1 and Other 2.
    EXPECT_EQ(menu.indexOfItemWithTitle("Other"), 2);
    EXPECT_TRUE(menu.performActionForItemAtIndex(0));
    // Three ways to fail: a separator has no action, the target refuses unknownAction:, and index
    // 7 is past the end. The log count further down shows that the refusal is reported once.
    EXPECT_FALSE(menu.performActionForItemAtIndex(1));
    EXPECT_FALSE(menu.performActionForItemAtIndex(2));
    EXPECT_FALSE(menu.performActionForItemAtIndex(7));
    ASSERT_EQ(target->received.size(), 1u);
    EXPECT_EQ(target->received[0].second, item);
    EXPECT_EQ(logs.countLog("No target handles the action unknownAction:"), 1u);
}

TEST(ControlsTest, EndingASheetRunsItsHandlerOnceAndOnlyForAShownSheet) {
    auto app = NSApplication::sharedApplication();
    auto sheet = std::make_shared<NSWindow>(NSMakeRect(0, 0, 100, 100));
    auto other = std::make_shared<NSWindow>(NSMakeRect(0, 0, 100, 100));
    std::vector<NSModalResponse> ended;
    // The handler writes to a local by reference, so the sheet has to be ended before the test
    // returns.
    app->beginSheet(sheet, nullptr, [&](NSModalResponse code) { ended.push_back(code); });
    EXPECT_TRUE(app->isSheet(sheet));
    // The window other was never begun as a sheet, so ending it must leave the handler of the real
    // sheet alone. The second end of sheet must do nothing either, which leaves exactly one
    // response in ended.
    app->endSheet(other);
    app->endSheet(sheet);
    app->endSheet(sheet);
    EXPECT_EQ(ended, (std::vector<NSModalResponse>{NSModalResponseStop}));
    EXPECT_FALSE(app->isSheet(sheet));
}

}  // namespace
