/*
 * Builds menu items, with separators as ordinary items that carry a flag and empty texts.
 */
#include "appkit/NSMenuItem.h"

namespace appkit {

NSMenuItem::NSMenuItem(std::string title, std::string action, std::string keyEquivalent)
    : title_(std::move(title)), action_(std::move(action)), keyEquivalent_(std::move(keyEquivalent)) {}

std::shared_ptr<NSMenuItem> NSMenuItem::separatorItem() {
    auto item = std::make_shared<NSMenuItem>("", "", "");
    item->separator_ = true;
    // Disabled too, so code that tests only isEnabled() also passes over it.
    item->enabled_ = false;
    return item;
}

std::string NSMenuItem::description() const {
    return separator_ ? "<NSMenuItem separator>" : "<NSMenuItem " + title_ + ">";
}

}  // namespace appkit
