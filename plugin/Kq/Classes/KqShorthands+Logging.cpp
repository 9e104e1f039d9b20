
#include "Kq/Classes/KqShorthands+Logging.h"
#include "foundation/NSStringEncoding.h"
#include "foundation/StandardOutput.h"

namespace kq {

const std::string& printPrefix() {
    // Never destroyed: a companion reply may still print while the process exits.
    static const std::string* prefix = new std::string();
    return *prefix;
}

namespace detail {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// "\u{" and the scalar's hexadecimal digits, two for ASCII, four up to U+FFFF, eight beyond.
std::string numbered(char32_t c) {
    const int digits = c < 0x80 ? 2 : c <= 0xFFFF ? 4 : 8;
    std::string out = "\\u{";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHexDigits[(c >> shift) & 0xF];
    return out + "}";
}

// The escape of an ASCII character that does not show as itself; empty for one that does.
std::string asciiEscape(char32_t c) {
    switch (c) {
        case '\\':
            return "\\\\";
        case '\'':
            return "\\'";
        case '"':
            return "\\\"";
        case '\0':
            return "\\0";
        case '\n':
            return "\\n";
        case '\r':
            return "\\r";
        case '\t':
            return "\\t";
        default:
            return c < 0x20 || c == 0x7F ? numbered(c) : std::string();
    }
}

}  // namespace

std::string debugQuoted(std::string_view text) {
    std::string out = "\"";
    bool afterEscape = true;  // the opening quote counts as one
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = foundation::nextUTF8Scalar(text, i);
        if (c < 0x80) {
            const std::string escape = asciiEscape(c);
            out += escape.empty() ? std::string(1, static_cast<char>(c)) : escape;
            afterEscape = !escape.empty();
        } else if (afterEscape && foundation::extendsPreviousCharacter(c)) {
            out += numbered(c);
        } else {
            foundation::appendUTF8(out, static_cast<char32_t>(c));  // bytes that are not UTF-8 show as U+FFFD
            afterEscape = false;
        }
    }
    return out + "\"";
}

// One write per line, so lines from different threads never interleave.
void writeLine(const std::string& line) {
    foundation::StandardOutput::writeLine(line);
}

}  // namespace detail

}  // namespace kq
