/*
 * Collects a URL's query items into a dictionary in a single ordered pass.
 */
#include "Kq/Classes/KqShorthands+URLQuery.h"
#include "foundation/URLComponents.h"

namespace kq {

std::optional<std::unordered_map<std::string, std::string>> queryParameters(const foundation::NSURL& url) {
    auto components = foundation::URLComponents::fromURL(url, true);
    if (!components) return std::nullopt;
    auto items = components->queryItems();
    if (!items) return std::nullopt;
    std::unordered_map<std::string, std::string> parameters;
    for (const auto& item : *items) {
        if (item.value) {
            parameters.insert_or_assign(item.name, *item.value);
        } else {
            // Order decides: an item with value 1 followed by a valueless one of the same name
            // leaves no entry, the reverse order leaves 1.
            parameters.erase(item.name);
        }
    }
    return parameters;
}

}  // namespace kq
