/*
 * Turns the raw flag value into a readable list and into a hash number, without changing it.
 */
#include "Kq/Classes/FSEventFlag.h"

#include <utility>

std::string FSEventFlag::description() const {
    static const std::pair<FSEventFlag, const char*> names[] = {
        {isDirectory, "isDir"},
        {isFile, "isFile"},
        {isHardlink, "isHardlink"},
        {isLastHardlink, "isLastHardlink"},
        {isSymlink, "isSymlink"},
        {created, "created"},
        {modified, "modified"},
        {removed, "removed"},
        {renamed, "renamed"},
        {changeOwner, "changeOwner"},
        {finderInfoModified, "finderInfoModified"},
        {inodeMetaModified, "inodeMetaModified"},
        {xattrsModified, "xattrsModified"},
    };
    std::string text;
    for (const auto& [flag, name] : names) {
        // A raw value of 0x6000 gives "changeOwner, finderInfoModified"; one with no named bit
        // gives empty text.
        if (!contains(flag)) continue;
        if (!text.empty()) text += ", ";
        text += name;
    }
    return text;
}

std::int64_t FSEventFlag::hashValue() const {
    // Multiplying as unsigned makes overflow wrap, where signed overflow would be undefined; -1
    // still gives -879.
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(rawValue) * 879u);
}
