#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/NSObject.h"
#include "foundation/Value.h"

namespace foundation {
class NSBundle;
}

namespace appkit {

// A user-interface description: our nib, the resource "<name>.nib" of a bundle, a property list
// naming windows and their controls, and the connections between them by identifier.
//
//   "OrvexNibVersion": 1
//   "Objects": top-level objects, each a dictionary with "Class" and a unique "Identifier":
//       "NSWindow": "Title", "ContentRect" [x, y, width, height], "Views" (its controls, in order)
//   each control: "Class" ("NSTextField", "NSSearchField", "NSButton" or "NSTableView"),
//       "Identifier", "Frame" [x, y, width, height] in the content view (origin bottom left),
//       optional "Hidden", "Enabled", "ToolTip", "StringValue";
//       NSTextField: "Editable", "PlaceholderString"; NSSearchField: "PlaceholderString";
//       NSButton: "Title", "ButtonType" ("MomentaryPushIn" or "Switch"), "State", "KeyEquivalent"
//           (a character, or "Return" or "Escape");
//       NSTableView: "RowHeight", "Columns" (dictionaries with "Identifier", "Title", "Width")
//   "Connections": dictionaries with "Kind" ("Outlet" or "Action"), "Source", "Destination" and
//       "Label" (the outlet's name or the action's selector); "File's Owner" names the owner.
//       An outlet sets the source's property to the destination; an action makes the destination
//       the source control's target.
class NSNib : public foundation::NSObject {
public:
    // The description "<name>.nib" in the bundle (the main bundle when empty); nullptr, logged, when
    // it is missing or is no property list of this form.
    static std::shared_ptr<NSNib> nibWithNibNamed(const std::string& name,
                                                  const std::shared_ptr<foundation::NSBundle>& bundle);
    // The description in `bytes` (a property list), named `name` in log lines.
    static std::shared_ptr<NSNib> nibWithData(const std::string& bytes, const std::string& name);

    // Makes the objects, puts the controls into their windows' content views, and makes the
    // connections. False, logged, when the description cannot be built whole (an unknown class or
    // identifier, a connection the source refuses); the objects made are then dropped.
    bool instantiateWithOwner(const std::shared_ptr<foundation::NSObject>& owner,
                              std::vector<std::shared_ptr<foundation::NSObject>>* topLevelObjects);

    const std::string& name() const { return name_; }

private:
    NSNib(std::string name, foundation::Value description);
    std::string name_;
    foundation::Value description_;
};

}  // namespace appkit
