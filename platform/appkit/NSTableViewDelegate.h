#pragma once

#include "foundation/Value.h"

namespace appkit {

// What a table view tells its delegate.
class NSTableViewDelegate {
public:
    virtual ~NSTableViewDelegate() = default;
    // After a person changed the selection; the notification is a dictionary with "name"
    // ("NSTableViewSelectionDidChangeNotification") and "object" (the table view).
    virtual void tableViewSelectionDidChange(const foundation::Value& notification) { (void)notification; }
};

}  // namespace appkit
