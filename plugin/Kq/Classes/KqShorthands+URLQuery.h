#pragma once

// A URL's query parameters as a dictionary.

#include <optional>
#include <string>
#include <unordered_map>

#include "foundation/NSURL.h"

namespace kq {

// None without a query. Items are taken in order: one with a value stores it under its name (the last
// value wins), one without a value removes its name.
std::optional<std::unordered_map<std::string, std::string>> queryParameters(const foundation::NSURL& url);

}  // namespace kq
