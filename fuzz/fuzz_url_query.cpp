// A URL text is outside input: whatever its query holds, taking it apart into items and parameters must
// neither crash nor read out of bounds, and every "&" of the query must separate two items.
#include <algorithm>
#include <cstdint>
#include <string>

#include "Kq/Classes/KqShorthands+URLQuery.h"
#include "foundation/URLComponents.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto url = foundation::NSURL::URLWithString("https://x.org/p?" + text);
    if (!url) return 0;
    const std::string query = text.substr(0, text.find('#'));
    auto items = foundation::URLComponents::fromURL(*url, true)->queryItems();
    if (!items) __builtin_trap();
    const auto separators = static_cast<std::size_t>(std::count(query.begin(), query.end(), '&'));
    if (items->size() != (query.empty() ? 0 : separators + 1)) __builtin_trap();
    kq::queryParameters(*url);
    return 0;
}
