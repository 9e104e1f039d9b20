#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

// Data values are Value::Bytes; these are the platform's Base64 conversions of them, both with no
// options: the standard alphabet of RFC 4648 with "+" and "/", padded with "=", no line breaks.
class NSData {
  public:
    using Bytes = std::vector<std::uint8_t>;

    // base64EncodedStringWithOptions: with no options.
    static std::string base64EncodedString(const std::uint8_t* bytes, std::size_t length);
    static std::string base64EncodedString(const Bytes& bytes) {
        return base64EncodedString(bytes.data(), bytes.size());
    }

    // initWithBase64EncodedString:options: with no options: the length must be a multiple of four,
    // "=" may only pad the last group (at most two), and any other character outside the alphabet,
    // line breaks and spaces included, makes the decoding fail. The empty text gives empty data.
    static std::optional<Bytes> initWithBase64EncodedString(std::string_view text);
};

}  // namespace foundation
