#pragma once

#include <optional>
#include <string>
#include <vector>

#include "foundation/NSURL.h"
#include "foundation/URLQueryItem.h"

namespace foundation {

// The parts of a URL; only the query is taken apart here.
class URLComponents {
public:
    // Our URLs carry no base URL, so resolving against it changes nothing; and they are checked when
    // they are made, so every one parses.
    static std::optional<URLComponents> fromURL(const NSURL& url, bool resolvingAgainstBaseURL);

    const std::optional<std::string>& percentEncodedQuery() const { return query_; }
    // None without a query; the empty list for an empty one. Otherwise the query split at every "&",
    // each piece at its first "=", both sides percent-decoded; a piece without "=" has no value. A side
    // that does not decode to UTF-8 text keeps its encoded form.
    std::optional<std::vector<URLQueryItem>> queryItems() const;

private:
    std::optional<std::string> query_;
};

}  // namespace foundation
