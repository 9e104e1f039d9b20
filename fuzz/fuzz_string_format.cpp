// Any bytes as a format from a string table, filled from a fixed set of typed arguments: the formatter
// must give a text or refuse, never read an argument that is missing or of another type, never crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "foundation/NSLocale.h"
#include "foundation/StringFormat.h"
#include "foundation/SystemLog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        foundation::SystemLog::setSink([](const std::string&) {});
        return true;
    }();
    (void)quiet;
    static const foundation::NSLocale german("de_DE");
    const std::string_view format(reinterpret_cast<const char*>(data), size);
    const foundation::FormatArguments arguments{"text", std::int64_t{-42}, 3.25, foundation::Value(7)};
    (void)foundation::stringWithFormat(format, arguments);
    (void)foundation::stringWithFormat(format, arguments, german);
    (void)foundation::stringWithFormat(format, {});
    return 0;
}
