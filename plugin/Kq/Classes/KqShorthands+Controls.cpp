/*
 * Gives AppKit controls, views, colours and the keyboard state short free functions and static
 * members. The pop-up overloads all end in appendItem, the identifier forms by way of the
 * dictionary overload, which looks up each title. The light and dark tests go through hasDarkAqua
 * before they ask bestMatch, and the modifier tests reduce to heldExactly or held. Nothing is
 * stored between calls, so each answer reflects the control, view or keyboard at that moment.
 */
#include "Kq/Classes/KqShorthands+Controls.h"
#include "appkit/NSAppearance.h"
#include "appkit/NSButton.h"
#include "appkit/NSColor.h"
#include "appkit/NSGraphicsContext.h"
#include "appkit/NSImage.h"
#include "appkit/NSMenu.h"
#include "appkit/NSMenuItem.h"
#include "appkit/NSPDFImageRep.h"
#include "appkit/NSPopUpButton.h"
#include "appkit/NSSegmentedControl.h"
#include "appkit/NSTableView.h"
#include "appkit/NSTextField.h"
#include "appkit/NSView.h"
#include "foundation/NSProcessInfo.h"

namespace kq {

using appkit::NSControlStateValueOff;
using appkit::NSControlStateValueOn;

namespace {

// Adds through the menu because the button's own add by title removes an existing item with the
// same title. A null identifier leaves the item without one, so selectItem cannot find it.
void appendItem(appkit::NSPopUpButton& popup, const std::string& title, const std::string* identifier) {
    auto menu = popup.menu();
    if (!menu) return;
    auto item = std::make_shared<appkit::NSMenuItem>(title, "", "");
    if (identifier) item->setIdentifier(*identifier);
    menu->addItem(item);
}

// macOS 10.14 is the first system with the dark appearance and with the matching call in
// bestMatch, so callers test this before anything else.
bool hasDarkAqua() {
    return foundation::NSProcessInfo::processInfo().isOperatingSystemAtLeastVersion({10, 14, 0});
}

// None when the view has no effective appearance or neither name matches. darkFirst changes only
// the order in which the two names are offered.
std::optional<std::string> bestMatch(const appkit::NSView& view, bool darkFirst) {
    auto appearance = view.effectiveAppearance();
    if (!appearance) return std::nullopt;
    const std::vector<std::string> names =
        darkFirst ? std::vector<std::string>{appkit::NSAppearanceNameDarkAqua, appkit::NSAppearanceNameAqua}
                  : std::vector<std::string>{appkit::NSAppearanceNameAqua, appkit::NSAppearanceNameDarkAqua};
    return appearance->bestMatchFromAppearancesWithNames(names);
}

// Equality after masking means that no other modifier may be down. Shift with Command gives
// 0x120000, which is not Shift's 0x20000; Caps Lock lies inside the mask too, so it also makes the
// test fail.
bool heldExactly(appkit::NSEventModifierFlags flag) {
    return (appkit::NSEvent::currentModifierFlags() & NSEventMembers::deviceIndependentFlagsMask) == flag;
}

// Tests one bit and ignores the rest, so Shift with Command satisfies both containsShift and
// containsCommand.
bool held(appkit::NSEventModifierFlags flag) {
    return (appkit::NSEvent::currentModifierFlags() & flag) != 0;
}

}  // namespace

// A mixed state reads as false, so writing the value just read back turns a mixed button off.
bool stateBoolValue(const appkit::NSButton& button) {
    return button.state() == NSControlStateValueOn;
}

void setStateBoolValue(appkit::NSButton& button, bool value) {
    button.setState(stateValue(value));
}

bool stateBoolValue(const appkit::NSMenuItem& item) {
    return item.state() == NSControlStateValueOn;
}

void setStateBoolValue(appkit::NSMenuItem& item, bool value) {
    item.setState(stateValue(value));
}

appkit::NSControlStateValue stateValue(bool value) {
    return value ? NSControlStateValueOn : NSControlStateValueOff;
}

void addItems(appkit::NSPopUpButton& popup, const std::vector<std::string>& titlesAllowingRepetitions) {
    for (const auto& title : titlesAllowingRepetitions) appendItem(popup, title, nullptr);
}

void addItem(appkit::NSPopUpButton& popup, const std::string& titleAllowingRepetitions) {
    appendItem(popup, titleAllowingRepetitions, nullptr);
}

void addItem(appkit::NSPopUpButton& popup, const std::string& title, const std::string& identifier) {
    appendItem(popup, title, &identifier);
}

// Items follow the order of the identifiers, not the sorted order of the map, and titles for
// identifiers not in the list are ignored.
void addItems(appkit::NSPopUpButton& popup, const std::vector<std::string>& identifiers,
              const std::map<std::string, std::string>& identifierTitles) {
    for (const auto& identifier : identifiers) {
        auto title = identifierTitles.find(identifier);
        appendItem(popup, title == identifierTitles.end() ? identifier : title->second, &identifier);
    }
}

void addItems(appkit::NSPopUpButton& popup, const std::vector<std::string>& identifiers,
              const std::vector<std::string>& mappingIdentifierTitles) {
    std::map<std::string, std::string> titles;
    // Stopping at the shorter list keeps both indexes in range, and emplace leaves an existing key
    // alone. Identifiers a, b, a with titles A, B, C give the map a to A and b to B, so the items
    // read A, B, A.
    for (std::size_t i = 0; i < std::min(identifiers.size(), mappingIdentifierTitles.size()); ++i)
        titles.emplace(identifiers[i], mappingIdentifierTitles[i]);
    addItems(popup, identifiers, titles);
}

void addItems(appkit::NSPopUpButton& popup, const std::vector<std::string>& identifiers,
              std::initializer_list<const char*> mappingIdentifierTitles) {
    // The explicit vector selects the overload that pairs by position; passing the braced list on
    // as it is would call this function again.
    addItems(popup, identifiers,
             std::vector<std::string>(mappingIdentifierTitles.begin(), mappingIdentifierTitles.end()));
}

void addItems(appkit::NSPopUpButton& popup, const std::vector<std::string>& identifiers,
              std::initializer_list<std::pair<const std::string, std::string>> identifierTitles) {
    // Building the map here selects the dictionary overload instead of recursing. When a key is
    // repeated in the list, its first title stays.
    addItems(popup, identifiers, std::map<std::string, std::string>(identifierTitles));
}

void selectItem(appkit::NSPopUpButton& popup, const std::string& identifier) {
    for (const auto& item : popup.itemArray()) {
        // Items without an identifier are skipped, so asking for an empty identifier leaves the
        // selection as it was.
        if (!item->identifier().empty() && item->identifier() == identifier) {
            popup.selectItem(item);
            return;
        }
    }
}

// Only switches the segment on; whether the others go off is left to the control's tracking mode.
void selectSegment(appkit::NSSegmentedControl& control, long segment) {
    control.setSelected(true, segment);
}

void reloadDataKeepingSelection(appkit::NSTableView& table) {
    // Taken before the reload, which may drop the selection. These are row numbers, not row
    // contents: if a row is inserted above selected row 2, row 2 is selected again although it now
    // shows other data.
    const appkit::NSIndexSet selected = table.selectedRowIndexes();
    table.reloadData();
    table.selectRowIndexes(selected, true);
}

// The exact opposite of isDarkAqua: an old system or a view without a match counts as light here
// and as not dark there.
bool isAqua(const appkit::NSView& view) {
    if (!hasDarkAqua()) return true;
    auto match = bestMatch(view, false);
    return !match || *match != appkit::NSAppearanceNameDarkAqua;
}

bool isDarkAqua(const appkit::NSView& view) {
    if (!hasDarkAqua()) return false;
    return bestMatch(view, false) == appkit::NSAppearanceNameDarkAqua;
}

bool isAppearanceDarkAqua(const appkit::NSView& view) {
    if (!hasDarkAqua()) return false;
    // Differs from isDarkAqua only in offering the dark name first. An empty match compares
    // unequal to the name and so gives false.
    return bestMatch(view, true) == appkit::NSAppearanceNameDarkAqua;
}

std::shared_ptr<appkit::NSImage> viewAsImage(appkit::NSView& view) {
    const appkit::NSRect bounds = view.bounds();
    auto pdf = appkit::NSPDFImageRep::imageRepWithData(view.dataWithPDFInsideRect(bounds));
    if (!pdf) return nullptr;
    auto image = appkit::NSImage::initWithSize(pdf->size());
    // The bitmap is drawn while the image has no representation yet, and the PDF joins after the
    // focus is released. Each lockFocus needs its unlockFocus, so no return may come between them.
    image->lockFocus();
    if (auto* context = appkit::NSGraphicsContext::currentContext())
        view.displayRectIgnoringOpacity(bounds, *context);
    image->unlockFocus();
    image->addRepresentation(pdf);
    return image;
}

std::shared_ptr<appkit::NSTextField> NSTextFieldMembers::label(appkit::NSRect frame) {
    auto field = std::make_shared<appkit::NSTextField>(frame);
    field->setEditable(false);
    // Set after setEditable, which may restore an earlier selectable value when editing is
    // switched off.
    field->setSelectable(true);
    field->setDrawsBackground(false);
    field->setBordered(false);
    // Together with being selectable, this lets links in attributed text be clicked.
    field->setAllowsEditingTextAttributes(true);
    return field;
}

std::shared_ptr<appkit::NSColor> colorMovingBrightness(const appkit::NSColor& color, double change) {
    double hue, saturation, brightness, alpha;
    color.getHue(&hue, &saturation, &brightness, &alpha);
    // Brightness 0.9 with a change of 0.3 is passed on as 1.2, so a caller that needs the 0 to 1
    // range limits the change itself.
    return appkit::NSColor::colorWithHue(hue, saturation, brightness + change, alpha);
}

std::shared_ptr<appkit::NSColor> colorWithBrightness(const appkit::NSColor& color, double brightness) {
    double hue, saturation, alpha;
    // The old brightness is not needed, so no place is given for it.
    color.getHue(&hue, &saturation, nullptr, &alpha);
    return appkit::NSColor::colorWithHue(hue, saturation, brightness, alpha);
}

appkit::NSEventModifierFlags NSEventMembers::currentModifierFlags() {
    // Drops the device-dependent low 16 bits, so the result can be compared directly with
    // combinations of the modifier constants.
    return appkit::NSEvent::currentModifierFlags() & deviceIndependentFlagsMask;
}

bool NSEventMembers::isNoModifierFlagsPressed() {
    return heldExactly(0);
}

bool NSEventMembers::isShift() {
    return heldExactly(appkit::NSEventModifierFlagShift);
}

bool NSEventMembers::isControl() {
    return heldExactly(appkit::NSEventModifierFlagControl);
}

bool NSEventMembers::isOption() {
    return heldExactly(appkit::NSEventModifierFlagOption);
}

bool NSEventMembers::isCommand() {
    return heldExactly(appkit::NSEventModifierFlagCommand);
}

bool NSEventMembers::containsShift() {
    return held(appkit::NSEventModifierFlagShift);
}

bool NSEventMembers::containsControl() {
    return held(appkit::NSEventModifierFlagControl);
}

bool NSEventMembers::containsOption() {
    return held(appkit::NSEventModifierFlagOption);
}

bool NSEventMembers::containsCommand() {
    return held(appkit::NSEventModifierFlagCommand);
}

}  // namespace kq
