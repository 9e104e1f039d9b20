#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

// The platform's Base64 conversions of data (NSData's base64EncodedStringWithOptions: and
// initWithBase64EncodedString:options:), both with no options: the standard alphabet of RFC 4648 with
// "+" and "/", padded with "=", no line breaks.
class Base64 {
public:
    using Bytes = std::vector<std::uint8_t>;

    static std::string encode(const std::uint8_t* bytes, std::size_t length);
    static std::string encode(const Bytes& bytes) { return encode(bytes.data(), bytes.size()); }

    // The length must be a multiple of four, "=" may only pad the last group (at most two), and any
    // other character outside the alphabet, line breaks and spaces included, makes the decoding fail.
    // The empty text gives empty data.
    static std::optional<Bytes> decode(std::string_view text);
    // The option NSDataBase64DecodingIgnoreUnknownCharacters: every character outside the alphabet and
    // "=" (line breaks, spaces, anything else) is dropped first, then what remains decodes as above.
    static std::optional<Bytes> decodeIgnoringUnknownCharacters(std::string_view text);
};

}  // namespace foundation
