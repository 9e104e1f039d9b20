#include "foundation/HTMLReader.h"

#include "foundation/HTMLTextScanner.h"
#include "foundation/LibXMLHTMLReader.h"
#include "foundation/NSStringEncoding.h"

namespace foundation {

namespace {

// The document as UTF-8: by its byte-order mark, else read as UTF-8.
std::optional<std::string> decodeDocument(const std::uint8_t* data, std::size_t size) {
    if (size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF)))
        return stringWithData(data, size, NSUnicodeStringEncoding);
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
        data += 3;
        size -= 3;
    }
    return stringWithData(data, size, NSUTF8StringEncoding);
}

}  // namespace

std::optional<std::string> HTMLReader::plainText(const std::uint8_t* data, std::size_t size) {
    auto document = decodeDocument(data, size);
    if (!document) return std::nullopt;
    // Most articles are plain markup the scanner reads at once; the rest go to the full parser.
    if (auto text = HTMLTextScanner::plainTextOfBody(*document)) return text;
    return LibXMLHTMLReader::plainTextOfBody(*document);
}

}  // namespace foundation
