#include "Kq/Classes/KqShorthands+CSV.h"
#include "foundation/NSCharacterSet.h"
#include "foundation/NSString.h"

namespace kq {

const std::string& newLine() {
    static const auto* text = new std::string("\n");
    return *text;
}

std::string csvEscaped(const std::string& text) {
    std::string field = "\"";
    for (char c : text) {
        if (c == '"') field += '"';
        field += c;
    }
    return field + '"';
}

std::string csvString(const std::string& text) {
    return csvEscaped(text);
}

std::string removingCSVQuotes(const std::string& text) {
    return trimmingCharacter(text, "\"");
}

std::string trimmingCharacter(const std::string& text, const std::string& characters) {
    return foundation::NSString::stringByTrimmingCharactersInSet(
        text, foundation::NSCharacterSet::characterSetWithCharactersInString(characters));
}

std::string csvUnquoted(const std::string& text) {
    // A quote is one byte and a character of its own unless a combining mark follows it; counting the
    // text's characters keeps "\"" + a mark from being taken for an enclosing quote.
    const auto bounds = foundation::NSString::characterBoundaries(text);
    const std::size_t characters = bounds.size() - 1;
    if (characters == 0) return text;
    const std::size_t lastStart = bounds[characters - 1];
    const bool firstIsQuote = bounds[1] == 1 && text[0] == '"';
    const bool lastIsQuote = text.size() - lastStart == 1 && text[lastStart] == '"';
    if (!firstIsQuote || !lastIsQuote) return text;
    if (characters == 1) return "";
    return text.substr(1, lastStart - 1);
}

}  // namespace kq
