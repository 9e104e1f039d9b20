#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/NSObject.h"

namespace appkit {

class NSMenuItem;

// A menu: a title and its items in order.
class NSMenu : public foundation::NSObject {
public:
    explicit NSMenu(std::string title);  // initWithTitle:
    const std::string& title() const { return title_; }
    void addItem(std::shared_ptr<NSMenuItem> item);
    void removeItemAtIndex(long index);  // nothing out of range
    void removeAllItems() { items_.clear(); }
    long indexOfItem(const std::shared_ptr<NSMenuItem>& item) const;  // -1 when not in the menu
    const std::vector<std::shared_ptr<NSMenuItem>>& itemArray() const { return items_; }
    long numberOfItems() const { return static_cast<long>(items_.size()); }
    std::shared_ptr<NSMenuItem> itemAtIndex(long index) const;  // nullptr out of range
    long indexOfItemWithTitle(const std::string& title) const;  // -1 when none
    // What choosing the item does: its action goes to its target with the item as the sender. False
    // for separators, disabled items, indexes out of range and actions nobody implements.
    bool performActionForItemAtIndex(long index);

private:
    std::string title_;
    std::vector<std::shared_ptr<NSMenuItem>> items_;
};

}  // namespace appkit
