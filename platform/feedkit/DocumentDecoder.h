#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace feedkit {

// Turns a fetched XML document into UTF-8 text. The encoding is chosen in the order RFC 7303 gives:
// the byte-order mark, then the charset of the HTTP Content-Type, then the XML declaration, else
// UTF-8 (UTF-16 also by the way "<?" is written). Legacy encodings (windows-1252, ISO-8859-x,
// KOI8-R, Shift_JIS, EUC-JP, Big5, GB18030...) are converted with ICU; bytes that do not decode
// become U+FFFD, never an error. ISO-8859-1 and US-ASCII are read as windows-1252, their superset, as
// browsers read them: feeds so labelled often hold its quotation marks.
class DocumentDecoder {
public:
    // The document as UTF-8 without a byte-order mark, or absent when its bytes are that already
    // (then the caller reads them in place, past `markLength` bytes).
    struct Decoded {
        std::optional<std::string> text;
        std::size_t markLength = 0;
    };
    static Decoded decode(const std::uint8_t* data, std::size_t size, std::string_view contentType);

    // The charset parameter of a Content-Type header value; absent when it has none.
    static std::optional<std::string> charsetOf(std::string_view contentType);
};

}  // namespace feedkit
