#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace foundation {

// A fast reader of the plain text of an HTML body, for the markup that articles usually carry: it gives
// exactly the text LibXMLHTMLReader::plainTextOfBody gives, or declines. It declines whatever it cannot
// read with certainty (hidden or preformatted elements, elements it does not know, markup that only a
// repair could read, character references outside the plain cases), and the caller then reads the
// document with the full parser.
class HTMLTextScanner {
public:
    // `body` is valid UTF-8. None when the scanner declines.
    static std::optional<std::string> plainTextOfBody(std::string_view body);
};

}  // namespace foundation
