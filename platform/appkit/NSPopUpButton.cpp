/*
 * Keeps a pop-up button's selection on top of a menu that other code may hold and change too. The
 * selection is a weak reference to an item plus a flag for an explicit choice of nothing, and
 * selectedItem() resolves both against the menu at each call. The index and title of the selection
 * are derived from that result. Selecting from code sends no action; chooseItemAtIndex does.
 */
#include "appkit/NSPopUpButton.h"

#include "appkit/NSMenu.h"
#include "appkit/NSMenuItem.h"

namespace appkit {

NSPopUpButton::NSPopUpButton() : menu_(std::make_shared<NSMenu>("")) {}

NSPopUpButton::NSPopUpButton(NSRect frame) : NSButton(frame), menu_(std::make_shared<NSMenu>("")) {}

void NSPopUpButton::setMenu(std::shared_ptr<NSMenu> menu) {
    menu_ = std::move(menu);
    // Forgets the old menu's selection, so the new menu starts with its first item selected.
    selected_.reset();
    selectsNothing_ = false;
}

void NSPopUpButton::addItemWithTitle(const std::string& title) {
    if (!menu_) return;
    const long existing = menu_->indexOfItemWithTitle(title);
    // The replacement is appended, not put in the old place: adding "A" to A, B gives B, A.
    if (existing >= 0) menu_->removeItemAtIndex(existing);
    menu_->addItem(std::make_shared<NSMenuItem>(title, "", ""));
}

void NSPopUpButton::addItemsWithTitles(const std::vector<std::string>& titles) {
    for (const auto& title : titles) addItemWithTitle(title);
}

void NSPopUpButton::removeAllItems() {
    if (menu_) menu_->removeAllItems();
    selected_.reset();
}

std::vector<std::shared_ptr<NSMenuItem>> NSPopUpButton::itemArray() const {
    return menu_ ? menu_->itemArray() : std::vector<std::shared_ptr<NSMenuItem>>{};
}

long NSPopUpButton::numberOfItems() const {
    return menu_ ? menu_->numberOfItems() : 0;
}

std::shared_ptr<NSMenuItem> NSPopUpButton::itemAtIndex(long index) const {
    return menu_ ? menu_->itemAtIndex(index) : nullptr;
}

std::shared_ptr<NSMenuItem> NSPopUpButton::lastItem() const {
    return itemAtIndex(numberOfItems() - 1);
}

std::vector<std::string> NSPopUpButton::itemTitles() const {
    std::vector<std::string> titles;
    for (const auto& item : itemArray()) titles.push_back(item->title());
    return titles;
}

void NSPopUpButton::selectItem(const std::shared_ptr<NSMenuItem>& item) {
    if (!item) {
        selected_.reset();
        selectsNothing_ = true;
        return;
    }
    // An item from elsewhere leaves the current selection as it was.
    if (!menu_ || menu_->indexOfItem(item) < 0) return;
    selected_ = item;
    selectsNothing_ = false;
}

void NSPopUpButton::selectItemAtIndex(long index) {
    if (index == -1) {
        selectItem(nullptr);
    } else if (auto item = itemAtIndex(index)) {
        selectItem(item);
    }
}

void NSPopUpButton::selectItemWithTitle(const std::string& title) {
    if (menu_) selectItemAtIndex(menu_->indexOfItemWithTitle(title));
}

std::shared_ptr<NSMenuItem> NSPopUpButton::selectedItem() const {
    if (!menu_ || selectsNothing_) return nullptr;
    // The item may have been freed, or removed from the menu but kept alive by another owner; in
    // both cases the first item takes over.
    if (auto item = selected_.lock(); item && menu_->indexOfItem(item) >= 0) return item;
    return menu_->itemAtIndex(0);
}

long NSPopUpButton::indexOfSelectedItem() const {
    auto item = selectedItem();
    // An item is returned only when there is a menu, so menu_ is not null here.
    return item ? menu_->indexOfItem(item) : -1;
}

std::string NSPopUpButton::titleOfSelectedItem() const {
    auto item = selectedItem();
    return item ? item->title() : "";
}

bool NSPopUpButton::chooseItemAtIndex(long index) {
    if (!isEnabled() || isHidden()) return false;
    auto item = itemAtIndex(index);
    if (!item || item->isSeparatorItem() || !item->isEnabled()) return false;
    // Selected before the action is sent, so the receiver already reads the new choice.
    selectItem(item);
    sendAction();
    return true;
}

}  // namespace appkit
