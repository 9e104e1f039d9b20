#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/Value.h"

namespace foundation {

// Reads the binary property-list format ("bplist00") into a value. Objects in the format refer to each
// other by number, so a few hundred bytes can name a tree of 2^40 values; this reader decodes each
// object once, shares it wherever it is referred to, and refuses a list whose tree, once expanded,
// would hold more values or bytes, or be deeper, than the limits below. UIDs, sets and references
// that loop are refused too.
class BinaryPropertyListReader {
public:
    // Every value of the expanded tree counts, each use of a shared one again.
    static constexpr std::size_t maximumValues = std::size_t{1} << 20;
    // The bytes of texts and data in the expanded tree.
    static constexpr std::size_t maximumBytes = std::size_t{64} << 20;
    // Values, and bytes of texts and data, that the expanded tree may hold per byte of the list; lists
    // of under a megabyte may expand to a megabyte of texts and data all the same.
    static constexpr std::size_t maximumExpansion = 8;
    static constexpr std::size_t bytesAllowedAnyway = std::size_t{1} << 20;
    // Levels of the tree, a leaf being one.
    static constexpr int maximumDepth = 256;

    static bool isBinary(std::string_view bytes);
    // The list's top object; nullopt with a reason for anything else.
    static std::optional<Value> read(std::string_view bytes, std::string* reason);
};

}  // namespace foundation
