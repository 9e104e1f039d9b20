/*
 * Turns a property list into windows, controls and the connections between them. Loading accepts
 * any dictionary within the size limit; its contents are examined at each instantiation, which
 * walks the description with a builder of its own. That builder first makes the windows with their
 * controls, entering each under its identifier in one map, and then resolves the connections
 * through that map, so the order of objects in the description does not matter to them. The first
 * problem stops the build, and its text travels back up to be logged once.
 */
#include "appkit/NSNib.h"

#include <cmath>
#include <map>
#include <optional>

#include "appkit/NSButton.h"
#include "appkit/NSControl.h"
#include "appkit/NSResponder.h"
#include "appkit/NSSearchField.h"
#include "appkit/NSTableColumn.h"
#include "appkit/NSTableView.h"
#include "appkit/NSTextField.h"
#include "appkit/NSWindow.h"
#include "foundation/InputFile.h"
#include "foundation/NSBundle.h"
#include "foundation/NSKeyValueCoding.h"
#include "foundation/PropertyList.h"
#include "foundation/SystemLog.h"

namespace appkit {

namespace {

using foundation::Value;

// The owner enters the map under this name before anything is built, so an object with the same
// identifier is refused as a duplicate.
constexpr const char* kOwnerIdentifier = "File's Owner";
// The version message in build() spells this number out, so the two change together.
constexpr std::int64_t kNibVersion = 1;
// Our descriptions are a few kilobytes; anything far larger is no nib of ours.
constexpr std::size_t kMaximumNibBytes = 4 * 1024 * 1024;

// Builds one description's objects; every refusal names what was wrong.
class NibBuilder {
public:
    explicit NibBuilder(std::shared_ptr<foundation::NSObject> owner) {
        objects_[kOwnerIdentifier] = std::move(owner);
    }

    bool build(const Value& description, std::string& problem);
    std::vector<std::shared_ptr<foundation::NSObject>> topLevelObjects;

private:
    bool makeWindow(const Value& object, const std::string& identifier, std::string& problem);
    std::shared_ptr<NSControl> makeControl(const Value& object, std::string& problem);
    bool connect(const Value& connection, std::string& problem);
    bool remember(const std::string& identifier, std::shared_ptr<foundation::NSObject> object,
                  std::string& problem);

    std::map<std::string, std::shared_ptr<foundation::NSObject>> objects_;
};

std::optional<std::string> text(const Value& dictionary, const char* key) {
    return dictionary[key].string();
}

// Reads [x, y, width, height], each a finite number of at most 1e6 in magnitude. The origin may be
// negative, the size may not: [-20, 10, 300, 200] passes, [0, 0, -1, 5] gives nullopt.
std::optional<NSRect> rect(const Value& value) {
    const Value::Array* numbers = value.array();
    if (!numbers || numbers->size() != 4) return std::nullopt;
    double parts[4];
    for (std::size_t i = 0; i < 4; ++i) {
        auto n = (*numbers)[i].number();
        // NaN needs the isfinite test, as it compares false with the limit.
        if (!n || !std::isfinite(*n) || std::fabs(*n) > 1e6) return std::nullopt;
        parts[i] = *n;
    }
    if (parts[2] < 0 || parts[3] < 0) return std::nullopt;
    return NSMakeRect(parts[0], parts[1], parts[2], parts[3]);
}

// A missing key and a value that is no boolean both give the fallback.
bool flag(const Value& dictionary, const char* key, bool fallback) {
    auto b = dictionary[key].boolean();
    return b ? *b : fallback;
}

void applyTextField(NSTextField& field, const Value& object) {
    // The field's own setting is the fallback, so a description without the key leaves the
    // control's default in place.
    field.setEditable(flag(object, "Editable", field.isEditable()));
    if (auto placeholder = text(object, "PlaceholderString")) field.setPlaceholderString(*placeholder);
}

bool applyButton(NSButton& button, const Value& object, std::string& problem) {
    if (auto title = text(object, "Title")) button.setTitle(*title);
    if (auto key = text(object, "KeyEquivalent")) {
        // Property lists in XML cannot carry control characters: the two keys go by name.
        if (*key == "Return") {
            button.setKeyEquivalent("\r");
        } else if (*key == "Escape") {
            button.setKeyEquivalent("\x1b");
        } else {
            button.setKeyEquivalent(*key);
        }
    }
    // The default type needs no call: the button stays as constructed.
    auto type = text(object, "ButtonType").value_or("MomentaryPushIn");
    if (type == "Switch") {
        button.setButtonType(NSButtonType::Switch);
    } else if (type != "MomentaryPushIn") {
        problem = "unknown button type " + type;
        return false;
    }
    // Only the sign counts: 1 or 5 is on, -1 is mixed, 0 is off. Without an integer the button's
    // state is left alone.
    if (auto state = object["State"].integer()) {
        button.setState(*state > 0   ? NSControlStateValueOn
                        : *state < 0 ? NSControlStateValueMixed
                                     : NSControlStateValueOff);
    }
    return true;
}

// Columns are optional, but a column without an identifier fails the whole nib. Column identifiers
// stay out of the builder's map, so connections cannot name a column.
bool applyTable(NSTableView& table, const Value& object, std::string& problem) {
    if (auto height = object["RowHeight"].number()) table.setRowHeight(*height);
    const Value columns = object["Columns"];
    if (columns.isNil()) return true;
    if (!columns.array()) {
        problem = "the table's Columns are no array";
        return false;
    }
    for (const Value& column : *columns.array()) {
        auto identifier = text(column, "Identifier");
        if (!identifier) {
            problem = "a table column has no identifier";
            return false;
        }
        auto width = column["Width"].number();
        // A width that is missing, not finite or not positive becomes 100: 0 and -5 both give 100,
        // while 40 stays 40.
        table.addTableColumn(
            std::make_shared<NSTableColumn>(*identifier, text(column, "Title").value_or(""),
                                            width && std::isfinite(*width) && *width > 0 ? *width : 100));
    }
    return true;
}

bool NibBuilder::remember(const std::string& identifier, std::shared_ptr<foundation::NSObject> object,
                          std::string& problem) {
    // emplace() leaves the map as it was when the identifier is taken, so the first object keeps
    // the name. Refusing empty identifiers also lets connect() look up a missing name as "" and
    // find nothing.
    if (identifier.empty() || !objects_.emplace(identifier, std::move(object)).second) {
        problem = identifier.empty() ? "an object has no identifier"
                                     : "the identifier " + identifier + " is used twice";
        return false;
    }
    return true;
}

// Creates the control, applies the keys of its class, then those shared by all controls, and
// registers it last. Whenever it returns nullptr, `problem` has been set.
std::shared_ptr<NSControl> NibBuilder::makeControl(const Value& object, std::string& problem) {
    auto className = text(object, "Class").value_or("");
    // No Frame means the zero rectangle, while a Frame that is present but malformed is an error.
    auto frame = object["Frame"].isNil() ? std::optional<NSRect>(NSZeroRect) : rect(object["Frame"]);
    if (!frame) {
        problem = "the frame of a " + className + " is not [x, y, width, height]";
        return nullptr;
    }
    std::shared_ptr<NSControl> control;
    if (className == "NSTextField") {
        auto field = std::make_shared<NSTextField>(*frame);
        applyTextField(*field, object);
        control = field;
    } else if (className == "NSSearchField") {
        auto field = std::make_shared<NSSearchField>(*frame);
        applyTextField(*field, object);
        control = field;
    } else if (className == "NSButton") {
        auto button = std::make_shared<NSButton>(*frame);
        if (!applyButton(*button, object, problem)) return nullptr;
        control = button;
    } else if (className == "NSTableView") {
        auto table = std::make_shared<NSTableView>(*frame);
        if (!applyTable(*table, object, problem)) return nullptr;
        control = table;
    } else {
        problem = "unknown control class \"" + className + "\"";
        return nullptr;
    }
    control->setIdentifier(text(object, "Identifier").value_or(""));
    control->setHidden(flag(object, "Hidden", false));
    control->setEnabled(flag(object, "Enabled", true));
    if (auto tip = text(object, "ToolTip")) control->setToolTip(*tip);
    if (auto value = text(object, "StringValue")) control->setStringValue(*value);
    if (!remember(control->identifier(), control, problem)) return nullptr;
    return control;
}

bool NibBuilder::makeWindow(const Value& object, const std::string& identifier, std::string& problem) {
    auto contentRect = rect(object["ContentRect"]);
    if (!contentRect) {
        problem = "the window " + identifier + " has no ContentRect [x, y, width, height]";
        return false;
    }
    auto window = std::make_shared<NSWindow>(*contentRect);
    if (auto title = text(object, "Title")) window->setTitle(*title);
    // Registered ahead of its views, so a control that repeats the window's identifier is the one
    // refused.
    if (!remember(identifier, window, problem)) return false;
    topLevelObjects.push_back(window);

    const Value views = object["Views"];
    if (views.isNil()) return true;
    if (!views.array()) {
        problem = "the Views of the window " + identifier + " are no array";
        return false;
    }
    auto content = window->contentView();
    for (const Value& view : *views.array()) {
        auto control = makeControl(view, problem);
        if (!control) return false;
        content->addSubview(control);
    }
    return true;
}

// Resolves both ends by identifier and makes one link. An outlet "table" from File's Owner to an
// object "list" sets the owner's value for "table" to that object; an action makes the destination
// the source control's target and the label its action.
bool NibBuilder::connect(const Value& connection, std::string& problem) {
    auto kind = text(connection, "Kind").value_or("");
    auto source = objects_.find(text(connection, "Source").value_or(""));
    auto destination = objects_.find(text(connection, "Destination").value_or(""));
    auto label = text(connection, "Label").value_or("");
    if (source == objects_.end() || destination == objects_.end() || label.empty()) {
        problem = "a connection names an unknown object or has no label (" + label + ")";
        return false;
    }
    if (kind == "Outlet") {
        // Only a source with key-value coding can take outlets, and setValue() may still refuse
        // the label or the object.
        auto coding = std::dynamic_pointer_cast<foundation::NSKeyValueCoding>(source->second);
        if (!coding || !coding->setValue(Value(destination->second), label)) {
            problem = source->first + " has no outlet " + label + " for " + destination->first;
            return false;
        }
        return true;
    }
    if (kind == "Action") {
        auto control = std::dynamic_pointer_cast<NSControl>(source->second);
        // The cast gives null for a null owner as well as for an object that is no responder.
        auto target = std::dynamic_pointer_cast<NSResponder>(destination->second);
        if (!control || !target) {
            problem = "the action " + label + " needs a control and a responder";
            return false;
        }
        control->setTarget(target);
        control->setAction(label);
        return true;
    }
    problem = "unknown connection kind \"" + kind + "\"";
    return false;
}

bool NibBuilder::build(const Value& description, std::string& problem) {
    // A missing or non-integer version compares unequal too, so it is refused like a wrong one.
    if (description["OrvexNibVersion"].integer() != kNibVersion) {
        problem = "not an Orvex nib of version 1";
        return false;
    }
    const Value::Array* objects = description["Objects"].array();
    if (!objects) {
        problem = "no Objects";
        return false;
    }
    for (const Value& object : *objects) {
        auto className = text(object, "Class").value_or("");
        auto identifier = text(object, "Identifier").value_or("");
        if (className != "NSWindow") {
            problem = "unknown top-level class \"" + className + "\"";
            return false;
        }
        if (!makeWindow(object, identifier, problem)) return false;
    }
    const Value connections = description["Connections"];
    if (connections.isNil()) return true;
    if (!connections.array()) {
        problem = "the Connections are no array";
        return false;
    }
    // Runs once all windows are complete, since a connection may lead from one window to another.
    for (const Value& connection : *connections.array()) {
        if (!connect(connection, problem)) return false;
    }
    return true;
}

}  // namespace

NSNib::NSNib(std::string name, foundation::Value description)
    : name_(std::move(name)), description_(std::move(description)) {}

std::shared_ptr<NSNib> NSNib::nibWithNibNamed(const std::string& name,
                                              const std::shared_ptr<foundation::NSBundle>& bundle) {
    auto source = bundle ? bundle : foundation::NSBundle::mainBundle();
    auto path = source ? source->pathForResource(name, "nib") : std::nullopt;
    if (!path) {
        foundation::NSLog("Could not find the nib named %@", {name});
        return nullptr;
    }
    // Stands for a read that succeeds with no bytes; a failing read can put its own reason here.
    std::string reason = "it is empty";
    auto bytes = foundation::InputFile::read(*path, kMaximumNibBytes, &reason);
    if (!bytes || bytes->empty()) {
        foundation::NSLog("Could not read the nib %@ (%@)", {*path, reason});
        return nullptr;
    }
    return nibWithData(*bytes, name);
}

std::shared_ptr<NSNib> NSNib::nibWithData(const std::string& bytes, const std::string& name) {
    // Checked here as well because data can arrive without passing through nibWithNibNamed() and
    // its read limit.
    if (bytes.size() > kMaximumNibBytes) {
        foundation::NSLog("The nib %@ is too large", {name});
        return nullptr;
    }
    std::string reason;
    auto list = foundation::PropertyList::parse(bytes, &reason);
    // A failed parse becomes an empty Value, so the one dictionary test below covers both failures
    // and the log line tells them apart.
    Value description = list ? list->toValue() : Value();
    if (!description.dictionary()) {
        foundation::NSLog("The nib %@ is no property list dictionary: %@",
                          {name, list ? "not a dictionary" : reason});
        return nullptr;
    }
    return std::shared_ptr<NSNib>(new NSNib(name, std::move(description)));
}

bool NSNib::instantiateWithOwner(const std::shared_ptr<foundation::NSObject>& owner,
                                 std::vector<std::shared_ptr<foundation::NSObject>>* topLevelObjects) {
    // A new builder for each call gives every call its own windows and controls from the unchanged
    // description.
    NibBuilder builder(owner);
    std::string problem;
    if (!builder.build(description_, problem)) {
        foundation::NSLog("Could not load the nib %@: %@", {name_, problem});
        return false;
    }
    // Replaces what the caller's vector held, and only on success. Just the windows are handed
    // over; the controls sit in their content views. With a null pointer, a window lasts only if
    // something else holds it.
    if (topLevelObjects) *topLevelObjects = std::move(builder.topLevelObjects);
    return true;
}

}  // namespace appkit
