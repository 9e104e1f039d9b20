#pragma once

// The library's control, event and appearance shorthands: check states as flags, pop-up button items
// with identifiers, a segmented-control selection, the modifier keys held now, a table reload that
// keeps the selection, light and dark tests, a picture of a view, a label field and colour variations.

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "appkit/NSControlState.h"
#include "appkit/NSEvent.h"
#include "appkit/NSGeometry.h"

namespace appkit {
class NSButton;
class NSColor;
class NSImage;
class NSMenuItem;
class NSPopUpButton;
class NSSegmentedControl;
class NSTableView;
class NSTextField;
class NSView;
}  // namespace appkit

namespace kq {

// True exactly when the state is on; writing true sets on, false off.
bool stateBoolValue(const appkit::NSButton& button);
void setStateBoolValue(appkit::NSButton& button, bool value);
bool stateBoolValue(const appkit::NSMenuItem& item);
void setStateBoolValue(appkit::NSMenuItem& item, bool value);
// On for true, off for false.
appkit::NSControlStateValue stateValue(bool value);

// New items (no action, no key equivalent) appended to the pop-up button's menu, repeated titles
// kept; nothing when the button has no menu.
void addItems(appkit::NSPopUpButton& popup, const std::vector<std::string>& titlesAllowingRepetitions);
void addItem(appkit::NSPopUpButton& popup, const std::string& titleAllowingRepetitions);
void addItem(appkit::NSPopUpButton& popup, const std::string& title, const std::string& identifier);
// One item per identifier, titled from the dictionary (the identifier itself when it has none).
void addItems(appkit::NSPopUpButton& popup, const std::vector<std::string>& identifiers,
              const std::map<std::string, std::string>& identifierTitles);
// The titles paired with the identifiers by position; identifiers past the titles are titled with
// themselves. A repeated identifier keeps the title of its first position.
void addItems(appkit::NSPopUpButton& popup, const std::vector<std::string>& identifiers,
              const std::vector<std::string>& mappingIdentifierTitles);
// The same two for braced lists, which would otherwise convert to either: `{"Red", "Green"}` is the
// titles by position, `{{"red", "Red"}}` the identifiers' titles.
void addItems(appkit::NSPopUpButton& popup, const std::vector<std::string>& identifiers,
              std::initializer_list<const char*> mappingIdentifierTitles);
void addItems(appkit::NSPopUpButton& popup, const std::vector<std::string>& identifiers,
              std::initializer_list<std::pair<const std::string, std::string>> identifierTitles);
// Selects the first item with that identifier; the selection stays when none has it.
void selectItem(appkit::NSPopUpButton& popup, const std::string& identifier);

void selectSegment(appkit::NSSegmentedControl& control, long segment);

// Reloads the table and selects the rows selected before again, added to what the reload left.
void reloadDataKeepingSelection(appkit::NSTableView& table);

// The view's effective appearance as light or dark; before macOS 10.14 every view is light.
bool isAqua(const appkit::NSView& view);
bool isDarkAqua(const appkit::NSView& view);
bool isAppearanceDarkAqua(const appkit::NSView& view);
// An image of the view's bounds made from the PDF data it draws (vector data, with a bitmap of the
// same picture for drawing); nullptr when no PDF could be made.
std::shared_ptr<appkit::NSImage> viewAsImage(appkit::NSView& view);

struct NSTextFieldMembers {
    // A label: not editable, selectable, without background or border, its text attributes editable.
    static std::shared_ptr<appkit::NSTextField> label(appkit::NSRect frame);
};

// The receiver's hue, saturation and alpha with its brightness plus the change, or replaced; not clamped.
std::shared_ptr<appkit::NSColor> colorMovingBrightness(const appkit::NSColor& color, double change);
std::shared_ptr<appkit::NSColor> colorWithBrightness(const appkit::NSColor& color, double brightness);

// The modifier keys held at the moment of the call. The is… tests compare the device-independent
// flags (mask 0xFFFF0000), so a device-dependent bit does not hide a held key.
struct NSEventMembers {
    static constexpr appkit::NSEventModifierFlags deviceIndependentFlagsMask = 0xFFFF0000;
    static appkit::NSEventModifierFlags currentModifierFlags();
    static bool isNoModifierFlagsPressed();
    static bool isShift();
    static bool isControl();
    static bool isOption();
    static bool isCommand();
    static bool containsShift();
    static bool containsControl();
    static bool containsOption();
    static bool containsCommand();
};

}  // namespace kq
