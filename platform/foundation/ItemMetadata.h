#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace foundation {

// The attributes of a file-system item (not following links) that tell one kind of inode change from
// another: its owner, its extended attributes and the rest of its metadata.
struct ItemMetadata {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    nlink_t links = 0;
    std::size_t extendedAttributes = 0;  // a digest of the names and values

    // None when nothing stands at `path`.
    static std::optional<ItemMetadata> read(const std::string& path);
    // The event flags of a change from `before` to this: owner, extended attributes, and inode
    // metadata for anything else (or when nothing else tells).
    std::uint32_t changeFlagsSince(const ItemMetadata& before) const;
};

}  // namespace foundation
