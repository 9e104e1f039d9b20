// A URL text is outside input: whatever its query holds, taking it apart into items and parameters must
// neither crash nor read out of bounds, and every name and value must come back as UTF-8 text.
#include <unicode/utf8.h>

#include <cstdint>
#include <string>

#include "Kq/Classes/KqShorthands+URLQuery.h"
#include "foundation/URLComponents.h"

namespace {

bool isUTF8(const std::string& text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string query(reinterpret_cast<const char*>(data), size);
    auto url = foundation::NSURL::URLWithString("https://x.org/p?" + query);
    if (!url) return 0;
    auto items = foundation::URLComponents::fromURL(*url, true)->queryItems();
    if (!items) __builtin_trap();
    for (const auto& item : *items) {
        if (!isUTF8(item.name) || (item.value && !isUTF8(*item.value))) __builtin_trap();
    }
    kq::queryParameters(*url);
    return 0;
}
