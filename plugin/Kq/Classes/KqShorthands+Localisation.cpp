/*
 * Looks texts up in the main bundle and translates a view tree in place. localizeView hands its
 * view to localizeText, which walks down the subviews and passes each to localizeUIItem; there the
 * identifier is read first, then the tooltip is set, then the texts of that kind of control. All
 * of them go through lookUp, where a missing entry comes back as the key itself. Reading an
 * identifier takes its marker off the item, so the key has to be kept from that one reading.
 */
#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "Kq/Classes/KqShorthands+Localisation.h"
#include "Kq/Classes/KqShorthands+Strings.h"
#include "Kq/Classes/Stopwatch.h"
#include "appkit/NSButton.h"
#include "appkit/NSCell.h"
#include "appkit/NSMenuItem.h"
#include "appkit/NSPopUpButton.h"
#include "appkit/NSTableColumn.h"
#include "appkit/NSTableView.h"
#include "appkit/NSTextField.h"
#include "appkit/NSView.h"
#include "foundation/NSBundle.h"

namespace kq {

namespace {

constexpr const char* kMarker = ".lsk";
// Contains kMarker, so a search for kMarker finds both markers.
constexpr const char* kSizingMarker = ".lskf";
constexpr const char* kToolTipSuffix = ".tooltip";

std::string lookUp(const std::string& text) {
    return foundation::NSBundle::mainBundle()->localizedStringForKey(text, "", "");
}

// Empty parts count too: "a-b-c" and "a--c" both have three parts, and a text without the
// separator has one.
std::size_t partCount(const std::string& text, char separator) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), separator)) + 1;
}

// The key keeps its marker while the item is left with the bare name: "save.lsk" leaves "save" on
// the item and gives "save.lsk" as the key. A second call on that item finds no marker and gives
// no key, whereas an unmarked three-part identifier such as "a-b-c" is found again.
template <class Item>
std::pair<std::optional<std::string>, bool> takeLocalizationIdentifier(Item& item) {
    const std::string identifier = item.identifier();
    if (identifier.empty()) return {std::nullopt, false};
    const bool marked = identifier.find(kMarker) != std::string::npos;
    if (!marked && partCount(identifier, '-') != 3) return {std::nullopt, false};
    std::string stripped = identifier;
    // The longer marker goes first: taking ".lsk" out of "save.lskf" would leave "savef".
    remove(stripped, kSizingMarker);
    remove(stripped, kMarker);
    item.setIdentifier(stripped);
    const bool sizeToFit = identifier.ends_with(kSizingMarker);
    // The sizing marker alone names no entry, so the item is translated by its own text but is
    // still fitted to it.
    if (identifier == kSizingMarker) return {std::nullopt, true};
    return {identifier, sizeToFit};
}

// Sets the tooltip from the key's ".tooltip" entry, or from the translation of the tooltip the view has
// when there is no key. A missing entry gives the key back and changes nothing. Gives the key's entry,
// when there is one, for a text field's placeholder.
std::optional<std::string> translateToolTip(appkit::NSView& view,
                                            const std::optional<std::string>& idLocalized) {
    const std::string toolTipKey = idLocalized.value_or("") + kToolTipSuffix;
    if (!idLocalized && view.toolTip().empty()) return std::nullopt;
    const std::string translated = lookUp(idLocalized ? toolTipKey : view.toolTip());
    if (translated == toolTipKey) return std::nullopt;
    view.setToolTip(translated);
    if (!idLocalized) return std::nullopt;
    return translated;
}

// The type's name without its namespaces: "NSView", "OrvexView".
std::string unqualifiedTypeName(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free as the deleter. When it
    // fails, the encoded name is used instead.
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    const std::size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

}  // namespace

std::string localized(const std::string& text) {
    return lookUp(text);
}

std::string localizedValue(const std::string& text) {
    return lookUp(text);
}

std::string debugLocalized(const std::string& text) {
    return lookUp(text);
}

std::string localize(const std::string& text, const std::string&) {
    return lookUp(text);
}

std::string localizeWithArguments(const std::string& text, const foundation::FormatArguments& arguments) {
    if (auto filled = foundation::stringWithFormat(lookUp(text), arguments)) return *filled;
    return formatWithArguments(text, arguments);
}

std::string formatLocalizedWithArguments(const std::string& text,
                                         const foundation::FormatArguments& arguments) {
    return localizeWithArguments(text, arguments);
}

std::string formatWithArguments(const std::string& text, const foundation::FormatArguments& arguments) {
    return foundation::stringWithFormat(text, arguments).value_or(text);
}

// The descriptions go in as arguments and not as part of the format, so a "%" inside one is
// written as it stands.
std::string detail::formatObjectTexts(const std::string& text, const std::vector<std::string>& descriptions) {
    foundation::FormatArguments arguments;
    for (const auto& description : descriptions) arguments.emplace_back(foundation::Value(description));
    return formatWithArguments(text, arguments);
}

std::pair<std::optional<std::string>, bool> localizationIdentifier(const appkit::NSView&,
                                                                   appkit::NSView& item) {
    return takeLocalizationIdentifier(item);
}

std::pair<std::optional<std::string>, bool> localizationIdentifier(const appkit::NSView&,
                                                                   appkit::NSMenuItem& item) {
    return takeLocalizationIdentifier(item);
}

std::pair<std::optional<std::string>, bool> localizationIdentifier(const appkit::NSView&,
                                                                   appkit::NSTableColumn& item) {
    return takeLocalizationIdentifier(item);
}

void localizeToolTip(const appkit::NSView&, appkit::NSView& view,
                     const std::optional<std::string>& idLocalized, std::vector<long>&, bool) {
    translateToolTip(view, idLocalized);
}

// The first matching kind decides, and a view of no listed kind gets only its tooltip translated.
// Without a key the text on show serves as the key, so a second pass looks up what the first one
// left there.
void localizeUIItem(const appkit::NSView& receiver, appkit::NSView& item, std::vector<long>& updated,
                    bool printLogs) {
    const auto [key, sizeToFit] = localizationIdentifier(receiver, item);
    const auto toolTipEntry = translateToolTip(item, key);

    if (auto* field = dynamic_cast<appkit::NSTextField*>(&item)) {
        field->setStringValue(lookUp(key.value_or(field->stringValue())));
        if (key) {
            // Without an entry the designed placeholder stays.
            if (toolTipEntry) field->setPlaceholderString(*toolTipEntry);
        } else if (!field->placeholderString().empty()) {
            field->setPlaceholderString(lookUp(field->placeholderString()));
        }
        // The marker asks for the field to fit its new text, as it does for buttons.
        if (sizeToFit) field->sizeToFit();
    } else if (auto* popup = dynamic_cast<appkit::NSPopUpButton*>(&item)) {
        // NSPopUpButton is itself an NSButton, so this case has to stand before the button's;
        // behind it, the menu titles would stay untranslated.
        for (const auto& menuItem : popup->itemArray()) {
            const auto itemKey = localizationIdentifier(receiver, *menuItem).first;
            localizeToolTip(receiver, item, itemKey, updated, printLogs);
            menuItem->setTitle(lookUp(itemKey.value_or(menuItem->title())));
        }
    } else if (auto* button = dynamic_cast<appkit::NSButton*>(&item)) {
        button->setTitle(lookUp(key.value_or(button->title())));
        const auto cell = button->cell();
        const double natural = cell ? cell->cellSize().width : 0;
        // A button too narrow for its new title is refitted, and a wider one keeps its width
        // unless the marker asks otherwise: with a natural width of 85, a button of 60 is refitted
        // and one of 120 stays. Without a cell the natural width is 0 and this test asks for
        // nothing.
        if (button->bounds().size.width < natural) button->sizeToFit();
        if (sizeToFit) button->sizeToFit();
    } else if (auto* table = dynamic_cast<appkit::NSTableView*>(&item)) {
        for (const auto& column : table->tableColumns()) {
            // Columns are not views, so localizeText does not meet them and they are reached
            // through their table here.
            const auto columnKey = localizationIdentifier(receiver, *column).first;
            localizeToolTip(receiver, item, columnKey, updated, printLogs);
            column->setTitle(lookUp(columnKey.value_or(column->title())));
        }
    }
}

void localizeText(const appkit::NSView& receiver, appkit::NSView& inView, bool printLogs) {
    std::vector<long> updated;
    // The loop runs over a copy of the list, whose shared pointers keep the subviews alive even if
    // the view's own list changes meanwhile.
    for (const auto& subview : std::vector<std::shared_ptr<appkit::NSView>>(inView.subviews())) {
        // The test also holds for pop-up buttons, whose menu items localizeUIItem reaches by
        // itself.
        if (!subview->subviews().empty() && !dynamic_cast<appkit::NSButton*>(subview.get()))
            localizeText(receiver, *subview, printLogs);
        localizeUIItem(receiver, *subview, updated, printLogs);
    }
}

void localizeView(appkit::NSView& view, bool printLogs) {
    Stopwatch stopwatch;
    localizeText(view, view, printLogs);
    // typeid of a reference to a polymorphic class gives the type of the actual object, so the log
    // names the view's own subclass.
    if (printLogs) stopwatch.lap(unqualifiedTypeName(typeid(view)) + ".localizeView(_:)", 3);
}

}  // namespace kq
