/*
 * Builds alerts with chosen buttons and, where asked, text fields or a pop-up button, and places
 * windows on their screen. The alerts share one path: init sets the texts, alertAskCustom adds the
 * buttons, and the input variants attach an accessory view and choose the first responder before
 * the alert is shown. Some functions run the alert and return the answer; askStringValue and
 * alertWithPopup return it unrun, with its control, for the caller to run. The order of the button
 * titles matters, because typed text is returned only for the first button.
 */
#include "Kq/Classes/KqShorthands+Alerts.h"
#include "Kq/Classes/KqShorthands+Localisation.h"
#include "appkit/NSButton.h"
#include "appkit/NSCell.h"
#include "appkit/NSEvent.h"
#include "appkit/NSMenuItem.h"
#include "appkit/NSPopUpButton.h"
#include "appkit/NSScreen.h"
#include "appkit/NSTextField.h"
#include "appkit/NSView.h"
#include "appkit/NSWindow.h"
#include "dispatch/DispatchQueue.h"

namespace kq {

using appkit::NSAlert;
using appkit::NSMakeRect;
using appkit::NSTextField;

namespace {

constexpr appkit::CGFloat kFieldHeight = 24;
constexpr appkit::CGFloat kMargin = 10;
// One field height plus a gap: the lower field spans 0 to 24 and the upper one 34 to 58, which
// fits the 60-point accessory view. The y axis points up, so the larger y is the upper row.
constexpr appkit::CGFloat kUpperRow = 34;

// The first button added becomes the default one and answers with NSAlertFirstButtonReturn, so the
// order of titles must be kept.
void addButtons(NSAlert& alert, const std::vector<std::string>& titles) {
    for (const auto& title : titles) alert.addButtonWithTitle(title);
}

std::shared_ptr<NSTextField> makeField(appkit::CGFloat y, appkit::CGFloat width, const std::string& text,
                                       const std::optional<std::string>& placeholder) {
    auto field = std::make_shared<NSTextField>(NSMakeRect(kMargin, y, width, kFieldHeight));
    field->setEditable(true);
    field->setStringValue(text);
    if (placeholder) field->setPlaceholderString(*placeholder);
    // A scrollable cell keeps long input on one line and moves it sideways as the user types.
    if (auto cell = field->cell()) cell->setScrollable(true);
    return field;
}

// The extra 20 points are a 10-point margin on each side: a field of width 300 spans 10 to 310 in
// a view 320 wide.
std::shared_ptr<appkit::NSView> makeAccessory(appkit::CGFloat fieldWidth, appkit::CGFloat height) {
    return std::make_shared<appkit::NSView>(NSMakeRect(0, 0, fieldWidth + 20, height));
}

// Queued before the modal run, so it runs once the alert is up: while the first field has the focus,
// the key-view loop is rebuilt so Tab moves between the two fields.
void queueKeyViewStep(const std::shared_ptr<NSTextField>& field,
                      const std::shared_ptr<appkit::NSView>& accessory) {
    // The block holds shared pointers by value, so field and view stay alive until it has run,
    // even if the alert is gone by then.
    dispatch::DispatchQueue::main().async([field, accessory] {
        // A field that is not in a window has nothing to rebuild, so the step ends quietly.
        auto window = field->window();
        if (!window || window->firstResponder() != field) return;
        if (auto accessoryWindow = accessory->window()) accessoryWindow->recalculateKeyViewLoop();
    });
}

// yFraction only chooses between two positions: exactly 0.5 centres the window, and other values
// put it at two thirds of the free height. A window that is on no screen is left where it is.
void place(appkit::NSWindow& window, appkit::CGFloat yFraction) {
    auto screen = window.screen();
    if (!screen) return;
    const appkit::NSRect s = screen->frame();
    appkit::NSRect frame = window.frame();
    // With a screen 900 high and a window 300 high, 600 are free: the centred window starts 300
    // above the screen's bottom, the raised one 400.
    const appkit::CGFloat freeHeight = s.size.height - frame.size.height;
    // xCentered and yCentered give offsets within the screen. The screen's origin must be added,
    // or a window on a second display would jump to the main one.
    frame.origin.x = s.origin.x + xCentered(window);
    frame.origin.y = s.origin.y + (yFraction == 0.5 ? yCentered(window) : freeHeight / 3 * 2);
    window.setFrame(frame, false);
}

}  // namespace

std::shared_ptr<NSAlert> NSAlertMembers::init(const std::string& message,
                                              const std::optional<std::string>& informative) {
    auto alert = std::make_shared<NSAlert>();
    alert->setMessageText(message);
    // Absent informative text becomes an empty string, so callers can pass their optional straight
    // through.
    alert->setInformativeText(informative.value_or(""));
    return alert;
}

std::shared_ptr<NSAlert> NSAlertMembers::alertAskCustom(const std::string& message,
                                                        const std::optional<std::string>& informativeText,
                                                        const std::vector<std::string>& buttonTitles) {
    auto alert = init(message, informativeText);
    addButtons(*alert, buttonTitles);
    return alert;
}

// Blocks until the user answers. The result tells which button was pressed by its position in
// buttonTitles.
appkit::NSModalResponse NSAlertMembers::alertAsk(const std::string& message,
                                                 const std::optional<std::string>& informativeText,
                                                 const std::vector<std::string>& buttonTitles) {
    return alertAskCustom(message, informativeText, buttonTitles)->runModal();
}

appkit::NSModalResponse NSAlertMembers::alertAskDisablingDefaultButton(
    const std::string& message, const std::optional<std::string>& informativeText,
    const std::vector<std::string>& buttonTitles) {
    auto alert = alertAskCustom(message, informativeText, buttonTitles);
    // Without its key equivalent the first button no longer reacts to Return and has to be chosen
    // deliberately. The check protects front() when no titles were given.
    if (!alert->buttons().empty()) alert->buttons().front()->setKeyEquivalent("");
    return alert->runModal();
}

// None means that a button other than the first was chosen; confirming an empty field returns an
// empty string, so callers can tell the two apart.
std::optional<std::string> NSAlertMembers::askCustomValue(const std::string& message,
                                                          const std::optional<std::string>& informativeText,
                                                          appkit::CGFloat fieldWidth,
                                                          const std::string& defaultValue,
                                                          const std::string& placeholder,
                                                          const std::vector<std::string>& buttonTitles) {
    // The informative text is shown, as the other alerts show theirs.
    auto alert = alertAskCustom(message, informativeText, buttonTitles);
    auto accessory = makeAccessory(fieldWidth, 30);
    auto field = makeField(0, fieldWidth, defaultValue, placeholder);
    accessory->addSubview(field);
    alert->setAccessoryView(accessory);
    // Has to be set before runModal, which returns only after the alert is closed, so that the
    // user can type at once.
    alert->window()->setInitialFirstResponder(field);
    if (alert->runModal() != appkit::NSAlertFirstButtonReturn) return std::nullopt;
    return field->stringValue();
}

// Both values come back together or not at all: the first from the upper field, the second from
// the lower.
std::optional<NSAlertMembers::Values> NSAlertMembers::askCustomValues(
    const std::string& message, const std::optional<std::string>& informativeText, appkit::CGFloat fieldWidth,
    const std::string& defaultValueFirst, const std::string& defaultValueSecond,
    const std::string& placeholderFirst, const std::string& placeholderSecond,
    const std::vector<std::string>& buttonTitles) {
    auto alert = alertAskCustom(message, informativeText, buttonTitles);
    auto accessory = makeAccessory(fieldWidth, 60);
    auto first = makeField(kUpperRow, fieldWidth, defaultValueFirst, placeholderFirst);
    auto second = makeField(0, fieldWidth, defaultValueSecond, placeholderSecond);
    // Must come before runModal: that call blocks, and a block queued after it would run only once
    // the alert had closed. The fields need not be in the view yet, since the block looks up their
    // window when it runs.
    queueKeyViewStep(first, accessory);
    accessory->addSubview(first);
    accessory->addSubview(second);
    alert->setAccessoryView(accessory);
    alert->window()->setInitialFirstResponder(first);
    if (alert->runModal() != appkit::NSAlertFirstButtonReturn) return std::nullopt;
    return Values{first->stringValue(), second->stringValue()};
}

// The alert is prepared but not run. The caller runs it, checks the response and then reads the
// field, which therefore has to be returned along with the alert.
NSAlertMembers::StringValuePrompt NSAlertMembers::askStringValue(
    const std::string& message, const std::optional<std::string>& informativeText, appkit::CGFloat fieldWidth,
    const std::string& defaultValue, const std::vector<std::string>& buttonTitles) {
    auto alert = alertAskCustom(message, informativeText.value_or(""), buttonTitles);
    auto accessory = makeAccessory(fieldWidth, 60);
    auto field = makeField(kUpperRow, fieldWidth, defaultValue, std::nullopt);
    accessory->addSubview(field);
    alert->setAccessoryView(accessory);
    alert->window()->setInitialFirstResponder(field);
    return {alert, field};
}

// The list of titles takes no part: the answer is the text typed into the field, or none unless
// the first button is chosen.
std::optional<std::string> NSAlertMembers::askCustomValueWithPopUp(
    const std::string& message, const std::optional<std::string>& informativeText, appkit::CGFloat fieldWidth,
    const std::vector<std::string>&) {
    // The "kOK" title comes first, so its button is the one whose response returns the text.
    auto alert = alertAskCustom(message, informativeText, {localized("kOK"), localized("kCancel")});
    auto accessory = makeAccessory(fieldWidth, 60);
    // No pop-up button beside the field: one with the field's frame would cover it and take its clicks.
    auto field = makeField(kUpperRow, fieldWidth, "", std::nullopt);
    accessory->addSubview(field);
    alert->setAccessoryView(accessory);
    alert->window()->setInitialFirstResponder(field);
    if (alert->runModal() != appkit::NSAlertFirstButtonReturn) return std::nullopt;
    return field->stringValue();
}

// Prepares the alert without running it; the caller runs it and reads the selection from the
// returned button. The pop-up is itself the accessory view, with no container around it.
NSAlertMembers::PopupPrompt NSAlertMembers::alertWithPopup(const std::string& message,
                                                           const std::optional<std::string>& informativeText,
                                                           const std::vector<std::string>& titles,
                                                           const std::optional<std::string>& defaultTitle,
                                                           const std::vector<std::string>& buttonTitles) {
    auto popup = alertViewPopupButton(titles, defaultTitle, NSMakeRect(0, 30, 280, 24));
    // Without a matching default the first item is selected outright, not left to the button's fallback.
    if (!titles.empty() && (!defaultTitle || popup->titleOfSelectedItem() != *defaultTitle))
        popup->selectItemAtIndex(0);
    // Gives each item its title as identifier, so that it can also be recognised by that.
    for (const auto& item : popup->itemArray()) item->setIdentifier(item->title());
    auto alert = alertAskCustom(message, informativeText, buttonTitles);
    alert->setAccessoryView(popup);
    alert->window()->setInitialFirstResponder(popup);
    return {alert, popup};
}

std::shared_ptr<appkit::NSPopUpButton> NSAlertMembers::alertViewPopupButton(
    const std::vector<std::string>& titles, const std::optional<std::string>& defaultTitle,
    appkit::NSRect frame) {
    auto popup = std::make_shared<appkit::NSPopUpButton>(frame);
    popup->addItemsWithTitles(titles);
    // The title must match exactly, and the first match wins. Without a match the selection stays
    // as the button set it, which alertWithPopup then corrects.
    if (defaultTitle) {
        for (const auto& item : popup->itemArray()) {
            if (item->title() == *defaultTitle) {
                popup->selectItem(item);
                break;
            }
        }
    }
    return popup;
}

// The height of the frame that the content does not use: a frame 328 high around content 300 high
// gives 28. A window without a title bar gives 0.
appkit::CGFloat titleBarHeight(const appkit::NSWindow& window) {
    const appkit::NSRect frame = window.frame();
    return frame.size.height - window.contentRectForFrameRect(frame).size.height;
}

void positionCenter(appkit::NSWindow& window) {
    place(window, 0.5);
}

void positionCenterOn2ThirdsUp(appkit::NSWindow& window) {
    place(window, 2.0 / 3.0);
}

// The offset from the screen's left edge, not a position on the desktop: a window 400 wide on a
// screen 1440 wide gives 520. It is negative when the window is wider than the screen, and 0 when
// it has none.
appkit::CGFloat xCentered(const appkit::NSWindow& window) {
    auto screen = window.screen();
    return screen ? (screen->frame().size.width - window.frame().size.width) * 0.5 : 0;
}

appkit::CGFloat yCentered(const appkit::NSWindow& window) {
    auto screen = window.screen();
    return screen ? (screen->frame().size.height - window.frame().size.height) * 0.5 : 0;
}

long NSWindowMembers::windowNumberAtMouseLocation() {
    // A window number of 0 starts the search at the frontmost window, so the result may belong to
    // another application.
    return appkit::NSWindow::windowNumberAtPoint(appkit::NSEvent::mouseLocation(), 0);
}

}  // namespace kq
