#pragma once

#include <memory>
#include <string>
#include <vector>

#include "appkit/NSButton.h"

namespace appkit {

class NSMenu;
class NSMenuItem;

// A pop-up button: a menu of items of which one is selected and shown as the button's title. While
// the menu has items and none was chosen, the first one is selected.
class NSPopUpButton : public NSButton {
public:
    NSPopUpButton();
    explicit NSPopUpButton(NSRect frame);  // initWithFrame:pullsDown: with NO

    // nullptr when it has none.
    std::shared_ptr<NSMenu> menu() const { return menu_; }
    void setMenu(std::shared_ptr<NSMenu> menu);

    // The platform's additions: an item with a title already in the menu replaces that item.
    void addItemWithTitle(const std::string& title);
    void addItemsWithTitles(const std::vector<std::string>& titles);
    void removeAllItems();
    std::vector<std::shared_ptr<NSMenuItem>> itemArray() const;
    long numberOfItems() const;
    std::shared_ptr<NSMenuItem> itemAtIndex(long index) const;
    std::shared_ptr<NSMenuItem> lastItem() const;
    std::vector<std::string> itemTitles() const;

    // nullptr selects nothing; an item not in the menu is ignored.
    void selectItem(const std::shared_ptr<NSMenuItem>& item);
    void selectItemAtIndex(long index);                  // -1 selects nothing
    void selectItemWithTitle(const std::string& title);  // nothing when no item has it
    std::shared_ptr<NSMenuItem> selectedItem() const;
    long indexOfSelectedItem() const;         // -1 when none
    std::string titleOfSelectedItem() const;  // "" when none

    std::string cellText() const override { return titleOfSelectedItem(); }

    // A person choosing the item at the index: it is selected and the action is sent.
    bool chooseItemAtIndex(long index);

private:
    std::shared_ptr<NSMenu> menu_;
    std::weak_ptr<NSMenuItem> selected_;
    bool selectsNothing_ = false;
};

}  // namespace appkit
