/*
 * Finds a reference's characters by binary search, which works only while the table stays sorted
 * by name bytes.
 */
#include "feedkit/HTMLEntities.h"

#include <algorithm>
#include <iterator>

namespace feedkit {

std::optional<std::string_view> HTMLEntities::characters(std::string_view name) {
    const Entry* end = std::end(kTable);
    const Entry* found = std::lower_bound(
        std::begin(kTable), end, name,
        [](const Entry& entry, std::string_view key) { return std::string_view(entry.name) < key; });
    // The search stops at the first name not below the key, so a miss can land on another entry.
    if (found == end || found->name != name) return std::nullopt;
    return std::string_view(found->characters);
}

}  // namespace feedkit
