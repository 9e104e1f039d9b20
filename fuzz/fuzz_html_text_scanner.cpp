// Any UTF-8 text as an article's HTML body: whenever the fast scanner reads it, its text must be the
// full parser's to the byte.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "foundation/HTMLTextScanner.h"
#include "foundation/LibXMLHTMLReader.h"
#include "foundation/NSStringEncoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    if (!foundation::isValidUTF8(body)) return 0;
    const auto scanned = foundation::HTMLTextScanner::plainTextOfBody(body);
    if (scanned && scanned != foundation::LibXMLHTMLReader::plainTextOfBody(body)) __builtin_trap();
    return 0;
}
