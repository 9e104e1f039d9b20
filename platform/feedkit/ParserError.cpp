/*
 * Renders an error as one line of text, a case name followed by the quoted reason.
 */
#include "feedkit/ParserError.h"

namespace feedkit {

namespace {

const char* caseName(ParserError::Code code) {
    switch (code) {
        case ParserError::Code::FeedNotFound:
            return "feedNotFound";
        case ParserError::Code::MalformedDocument:
            return "malformedDocument";
        case ParserError::Code::UnsafeDocument:
            return "unsafeDocument";
        case ParserError::Code::DocumentTooLarge:
            return "documentTooLarge";
        case ParserError::Code::UnsupportedURL:
            return "unsupportedURL";
        case ParserError::Code::FetchFailed:
            return "fetchFailed";
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return "unknown";
}

// Escapes quotes and backslashes so the closing quote stays unambiguous, and line breaks so they
// don't split the output. For example, the reason a"b comes out as "a\"b". Other bytes, UTF-8
// sequences included, pass through unchanged.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += c;
        }
    }
    return out + "\"";
}

}  // namespace

std::string ParserError::description() const {
    return std::string(caseName(code_)) + "(reason: " + quoted(reason_) + ")";
}

}  // namespace feedkit
