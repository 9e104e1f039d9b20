/*
 * Keeps a menu's items in an ordered list and finds, removes or performs them by index. Performing
 * an item sends its action through the shared application.
 */
#include "appkit/NSMenu.h"

#include "appkit/NSApplication.h"
#include "appkit/NSMenuItem.h"

namespace appkit {

NSMenu::NSMenu(std::string title) : title_(std::move(title)) {}

void NSMenu::addItem(std::shared_ptr<NSMenuItem> item) {
    // Null items are dropped here, so the title search can dereference its entries unchecked.
    if (item) items_.push_back(std::move(item));
}

void NSMenu::removeItemAtIndex(long index) {
    if (index >= 0 && index < numberOfItems()) items_.erase(items_.begin() + index);
}

long NSMenu::indexOfItem(const std::shared_ptr<NSMenuItem>& item) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i] == item) return static_cast<long>(i);
    }
    return -1;
}

std::shared_ptr<NSMenuItem> NSMenu::itemAtIndex(long index) const {
    if (index < 0 || index >= numberOfItems()) return nullptr;
    return items_[static_cast<std::size_t>(index)];
}

long NSMenu::indexOfItemWithTitle(const std::string& title) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        // Separators are skipped because they are made with an empty title, which a search for ""
        // would match.
        if (!items_[i]->isSeparatorItem() && items_[i]->title() == title) return static_cast<long>(i);
    }
    return -1;
}

bool NSMenu::performActionForItemAtIndex(long index) {
    auto item = itemAtIndex(index);
    // The null test comes first: itemAtIndex() gives nullptr out of range.
    if (!item || item->isSeparatorItem() || !item->isEnabled() || item->action().empty()) return false;
    return NSApplication::sharedApplication()->sendAction(item->action(), item->target(), item);
}

}  // namespace appkit
