// Any bytes as an article's HTML, as the plug-in hands it over (UTF-16 behind a byte-order mark) and
// raw: the reader must give text or nothing, never crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/HTMLReader.h"
#include "foundation/NSStringEncoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)foundation::HTMLReader::plainText(data, size);
    std::string text(reinterpret_cast<const char*>(data), size);
    if (auto unicode = foundation::dataUsingEncoding(text, foundation::NSUnicodeStringEncoding)) {
        auto plain = foundation::HTMLReader::plainText(*unicode);
        if (!plain) __builtin_trap();  // valid text always reads
    }
    return 0;
}
