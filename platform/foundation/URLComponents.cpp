/*
 * Keeps a URL's query and splits it into names and values on request. The encoded text is split
 * first and each side decoded afterwards, so an encoded "&" or "=" does not cut a value.
 */
#include "foundation/URLComponents.h"

#include "foundation/NSStringEncoding.h"

namespace foundation {

namespace {

std::string decoded(const std::string& encoded) {
    std::string text = percentDecode(encoded);
    return isValidUTF8(text) ? text : encoded;
}

}  // namespace

std::optional<URLComponents> URLComponents::fromURL(const NSURL& url, bool /*resolvingAgainstBaseURL*/) {
    URLComponents components;
    components.query_ = url.query();
    return components;
}

std::optional<std::vector<URLQueryItem>> URLComponents::queryItems() const {
    if (!query_) return std::nullopt;
    std::vector<URLQueryItem> items;
    if (query_->empty()) return items;
    // `a=1&&b=x=y&c` gives a with "1", an empty name without a value, b with "x=y", and c without
    // a value. A trailing "&" adds one more empty name.
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = query_->find('&', start);
        const std::string piece =
            query_->substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (auto equals = piece.find('='); equals != std::string::npos) {
            items.push_back({decoded(piece.substr(0, equals)), decoded(piece.substr(equals + 1))});
        } else {
            items.push_back({decoded(piece), std::nullopt});
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return items;
}

}  // namespace foundation
