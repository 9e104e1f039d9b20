// Feeds bytes to the string-table reader: no input may crash it, and a table it accepts in the text
// form must read back the same when each entry is written out again, quoted and escaped.
#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/StringsTable.h"

namespace {

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\U%04X", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string reason;
    auto entries = foundation::StringsTable::parse(bytes, &reason);
    if (!entries) {
        if (reason.empty()) __builtin_trap();
        return 0;
    }
    std::string written;
    for (const auto& [key, value] : *entries) written += quoted(key) + " = " + quoted(value) + ";\n";
    auto again = foundation::StringsTable::parse(written, &reason);
    if (!again || *again != *entries) __builtin_trap();
    return 0;
}
