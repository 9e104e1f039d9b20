#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace foundation {

// The platform's HTML reader (what -[NSAttributedString initWithHTML:documentAttributes:] reads),
// reduced to the plain characters of the result: markup removed, entities decoded, white space
// collapsed as a browser shows it, a line break at the end of each block, list items behind a
// tab-bullet-tab marker, table cells separated by tabs. Scripts, styles and the head are not text.
class HTMLReader {
public:
    // The document's bytes: UTF-16 behind a byte-order mark (NSUnicodeStringEncoding), or UTF-8 with
    // or without its mark. Empty when the bytes cannot be read in that encoding.
    static std::optional<std::string> plainText(const std::uint8_t* data, std::size_t size);
    static std::optional<std::string> plainText(const std::vector<std::uint8_t>& data) {
        return plainText(data.data(), data.size());
    }
};

}  // namespace foundation
