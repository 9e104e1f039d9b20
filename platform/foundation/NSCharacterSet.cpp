#include "foundation/NSCharacterSet.h"

#include <cstdint>

namespace foundation {

namespace {

// Length of the well-formed UTF-8 sequence at `i`, or 0 (Unicode's table of well-formed byte sequences).
std::size_t utf8SequenceLength(const std::string& s, std::size_t i) {
    auto at = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
    const std::uint8_t b0 = at(i);
    const std::size_t left = s.size() - i;
    auto continuation = [&](std::size_t k, std::uint8_t low = 0x80, std::uint8_t high = 0xBF) {
        return k < left && at(i + k) >= low && at(i + k) <= high;
    };
    if (b0 < 0x80) return 1;
    if (b0 >= 0xC2 && b0 <= 0xDF) return continuation(1) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        std::uint8_t low = b0 == 0xE0 ? 0xA0 : 0x80, high = b0 == 0xED ? 0x9F : 0xBF;
        return continuation(1, low, high) && continuation(2) ? 3 : 0;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        std::uint8_t low = b0 == 0xF0 ? 0x90 : 0x80, high = b0 == 0xF4 ? 0x8F : 0xBF;
        return continuation(1, low, high) && continuation(2) && continuation(3) ? 4 : 0;
    }
    return 0;
}

}  // namespace

NSCharacterSet::NSCharacterSet(const std::string& asciiMembers) {
    for (unsigned char c : asciiMembers) {
        if (c < 128) members_.set(c);
    }
}

const NSCharacterSet& NSCharacterSet::URLQueryAllowedCharacterSet() {
    static const NSCharacterSet* set = new NSCharacterSet(
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~!$&'()*+,;=:@/?");
    return *set;
}

std::optional<std::string> stringByAddingPercentEncodingWithAllowedCharacters(const std::string& text,
                                                                              const NSCharacterSet& allowed) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = utf8SequenceLength(text, i);
        if (length == 0) return std::nullopt;
        if (length == 1 && allowed.characterIsMember(static_cast<unsigned char>(text[i]))) {
            out += text[i];
        } else {
            for (std::size_t k = 0; k < length; ++k) {
                auto byte = static_cast<std::uint8_t>(text[i + k]);
                out += '%';
                out += kHex[byte >> 4];
                out += kHex[byte & 0x0F];
            }
        }
        i += length;
    }
    return out;
}

}  // namespace foundation
