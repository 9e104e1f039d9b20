/*
 * Takes a snapshot of an item's inode data and compares two snapshots to choose event flags. The
 * calls used on the path do not follow symbolic links, so a link is described by its own data.
 * Extended attributes are folded into one std::hash digest, which is comparable only within one
 * run of the process.
 */
#include "foundation/ItemMetadata.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <functional>
#include <vector>

#include "foundation/FSEventStream.h"

namespace foundation {

namespace {

// One text of every attribute's name and value, in the order the file system lists them.
std::string extendedAttributeText(const std::string& path) {
    const ssize_t size = ::llistxattr(path.c_str(), nullptr, 0);
    if (size <= 0) return {};
    std::vector<char> names(static_cast<std::size_t>(size));
    const ssize_t listed = ::llistxattr(path.c_str(), names.data(), names.size());
    if (listed <= 0) return {};
    std::string text;
    // The list is packed as null-terminated names: for "user.a" and "user.b" the offset goes 0, 7,
    // 14.
    for (std::size_t at = 0; at < static_cast<std::size_t>(listed);) {
        const std::string name(names.data() + at);
        at += name.size() + 1;
        text += name;
        text += '\0';
        const ssize_t length = ::lgetxattr(path.c_str(), name.c_str(), nullptr, 0);
        // An attribute removed since the listing still adds its name.
        if (length <= 0) continue;
        std::string value(static_cast<std::size_t>(length), '\0');
        const ssize_t read = ::lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
        if (read > 0) text.append(value, 0, static_cast<std::size_t>(read));
        text += '\0';
    }
    return text;
}

}  // namespace

std::optional<ItemMetadata> ItemMetadata::read(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
    return ItemMetadata{info.st_uid, info.st_gid, info.st_mode, info.st_nlink,
                        std::hash<std::string>()(extendedAttributeText(path))};
}

std::uint32_t ItemMetadata::changeFlagsSince(const ItemMetadata& before) const {
    std::uint32_t flags = 0;
    if (owner != before.owner || group != before.group) flags |= kFSEventStreamEventFlagItemChangeOwner;
    if (extendedAttributes != before.extendedAttributes) flags |= kFSEventStreamEventFlagItemXattrMod;
    // Identical snapshots give the inode flag, so the result is never zero; a change of owner
    // alone gives just the owner flag.
    if (flags == 0 || mode != before.mode || links != before.links)
        flags |= kFSEventStreamEventFlagItemInodeMetaMod;
    return flags;
}

}  // namespace foundation
