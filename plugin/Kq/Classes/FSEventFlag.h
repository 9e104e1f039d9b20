#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/FSEventStream.h"

// The per-item flags of a file-system event as an option set over a signed 64-bit raw value.
struct FSEventFlag {
    std::int64_t rawValue = 0;

    constexpr FSEventFlag() = default;
    constexpr explicit FSEventFlag(std::int64_t rawValue) : rawValue(rawValue) {}
    // init(eventFlags:): the stream's 32-bit flags, zero-extended.
    static constexpr FSEventFlag fromEventFlags(std::uint32_t eventFlags) {
        return FSEventFlag(static_cast<std::int64_t>(eventFlags));
    }

    static const FSEventFlag isDirectory;
    static const FSEventFlag isFile;
    static const FSEventFlag isHardlink;
    static const FSEventFlag isLastHardlink;
    static const FSEventFlag isSymlink;
    static const FSEventFlag created;
    static const FSEventFlag modified;
    static const FSEventFlag removed;
    static const FSEventFlag renamed;
    static const FSEventFlag changeOwner;
    static const FSEventFlag finderInfoModified;
    static const FSEventFlag inodeMetaModified;
    static const FSEventFlag xattrsModified;

    constexpr bool contains(FSEventFlag other) const { return (rawValue & other.rawValue) == other.rawValue; }
    constexpr FSEventFlag operator|(FSEventFlag other) const {
        return FSEventFlag(rawValue | other.rawValue);
    }
    constexpr bool operator==(const FSEventFlag&) const = default;

    // The names of the thirteen flags present, in declaration order, joined by ", " ("isDir" for the
    // directory flag); other bits are ignored.
    std::string description() const;
    // The raw value times 879, wrapping on overflow.
    std::int64_t hashValue() const;
};

inline constexpr FSEventFlag FSEventFlag::isDirectory{foundation::kFSEventStreamEventFlagItemIsDir};
inline constexpr FSEventFlag FSEventFlag::isFile{foundation::kFSEventStreamEventFlagItemIsFile};
inline constexpr FSEventFlag FSEventFlag::isHardlink{foundation::kFSEventStreamEventFlagItemIsHardlink};
inline constexpr FSEventFlag FSEventFlag::isLastHardlink{0x200000};
inline constexpr FSEventFlag FSEventFlag::isSymlink{foundation::kFSEventStreamEventFlagItemIsSymlink};
inline constexpr FSEventFlag FSEventFlag::created{foundation::kFSEventStreamEventFlagItemCreated};
inline constexpr FSEventFlag FSEventFlag::modified{foundation::kFSEventStreamEventFlagItemModified};
inline constexpr FSEventFlag FSEventFlag::removed{foundation::kFSEventStreamEventFlagItemRemoved};
inline constexpr FSEventFlag FSEventFlag::renamed{foundation::kFSEventStreamEventFlagItemRenamed};
inline constexpr FSEventFlag FSEventFlag::changeOwner{0x4000};
inline constexpr FSEventFlag FSEventFlag::finderInfoModified{0x2000};
inline constexpr FSEventFlag FSEventFlag::inodeMetaModified{
    foundation::kFSEventStreamEventFlagItemInodeMetaMod};
inline constexpr FSEventFlag FSEventFlag::xattrsModified{0x8000};

// Hashing into a hasher feeds the raw value; only hashValue() uses the factor.
template <>
struct std::hash<FSEventFlag> {
    std::size_t operator()(const FSEventFlag& flag) const noexcept {
        return std::hash<std::int64_t>()(flag.rawValue);
    }
};
