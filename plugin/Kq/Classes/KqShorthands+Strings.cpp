#include <algorithm>
#include <limits>
#include <new>
#include <vector>

#include "Kq/Classes/KqShorthands+CSV.h"
#include "Kq/Classes/KqShorthands+Strings.h"
#include "foundation/NSCharacterSet.h"
#include "foundation/NSLocale.h"
#include "foundation/NSString.h"
#include "foundation/NSStringEncoding.h"
#include "foundation/SystemLog.h"

namespace kq {

using foundation::NSString;

namespace {

// The bytes of `count` characters from position `from`; none for a negative position or count, or
// when the text ends first. Only the characters up to the end of the span are stepped over.
std::optional<NSString::ByteSpan> span(const std::string& text, long from, long count) {
    if (from < 0 || count < 0) return std::nullopt;
    return NSString::characterSpan(text, static_cast<std::size_t>(from), static_cast<std::size_t>(count));
}

std::string bytesOf(const std::string& text, const NSString::ByteSpan& bytes) {
    return text.substr(bytes.start, bytes.end - bytes.start);
}

// The text's first `limit` characters when it has more than that; none when it has at most `limit`.
std::optional<std::string> longerPrefix(const std::string& text, long limit) {
    const auto kept = span(text, 0, limit);
    if (!kept || kept->end == text.size()) return std::nullopt;
    return text.substr(0, kept->end);
}

}  // namespace

const std::string& deltaChar() {
    // Allocated and never freed, so the reference stays valid even while other static objects are
    // destroyed at exit.
    static const auto* text = new std::string("\xF0\x9D\x9A\xAB");
    return *text;
}

const std::string& keyEquivalentEscape() {
    static const auto* text = new std::string("\x1B");
    return *text;
}

bool isNotEmpty(const std::string& text) {
    return !text.empty();
}
std::string nsString(const std::string& text) {
    return text;
}
std::string notificationName(const std::string& text) {
    return text;
}
std::string userInterfaceItemIdentifier(const std::string& text) {
    return text;
}
std::shared_ptr<foundation::NSURL> fileURL(const std::string& text) {
    return foundation::NSURL::fileURLWithPath(text);
}
std::shared_ptr<foundation::NSURL> url(const std::string& text) {
    return foundation::NSURL::URLWithString(text);
}
std::shared_ptr<foundation::NSExpression> expression(const std::string& text) {
    return foundation::NSExpression::expressionWithFormat(text);
}

std::string CharacterMembers::delta(const std::string&) {
    return deltaChar();
}
std::string CharacterMembers::stringValue(const std::string& character) {
    return character;
}

std::optional<std::string> UnicodeScalarMembers::characterValue(char32_t scalar) {
    // Surrogates and values past the last code point have no valid UTF-8 form, so they are refused
    // before encoding.
    if (scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) return std::nullopt;
    std::string out;
    foundation::appendUTF8(out, scalar);
    return out;
}

std::optional<std::string> UnicodeScalarMembers::stringValue(char32_t scalar) {
    return characterValue(scalar);
}

std::optional<std::size_t> stringIndex(const std::string& text, long i) {
    const auto at = span(text, i, 0);
    if (!at) return std::nullopt;
    return at->start;
}

std::optional<std::string> suffixFromIndex(const std::string& text, long i) {
    auto start = stringIndex(text, i);
    if (!start) return std::nullopt;
    return text.substr(*start);
}

std::optional<std::string> suffixSafeFromIndex(const std::string& text, long i) {
    const auto first = span(text, i, 1);
    if (!first) return std::nullopt;
    return text.substr(first->start);
}

std::optional<std::string> subscript(const std::string& text, long i) {
    const auto character = span(text, i, 1);
    if (!character) return std::nullopt;
    return bytesOf(text, *character);
}

std::optional<std::string> subscript(const std::string& text, HalfOpenRange range) {
    if (range.lower < 0 || range.lower > range.upper) return std::nullopt;
    const auto characters = span(text, range.lower, range.upper - range.lower);
    if (!characters) return std::nullopt;
    return bytesOf(text, *characters);
}

std::optional<std::string> subscript(const std::string& text, ClosedRange range) {
    if (range.lower < 0 || range.lower > range.upper || range.upper == std::numeric_limits<long>::max())
        return std::nullopt;
    const auto characters = span(text, range.lower, range.upper - range.lower + 1);
    if (!characters) return std::nullopt;
    return bytesOf(text, *characters);
}

std::string prefixEllipsed(const std::string& text, long limit, bool ellipsisReplacesLastCharacters) {
    static const std::string kEllipsis = "...";
    if (!ellipsisReplacesLastCharacters) return truncate(text, limit, kEllipsis);
    // The ellipsis takes the place of the last three characters kept; a limit under 3 has none to give.
    if (limit < 3 || !longerPrefix(text, limit)) return text;
    return *longerPrefix(text, limit - 3) + kEllipsis;
}

std::string truncate(const std::string& text, long length, const std::string& trailing) {
    const auto kept = longerPrefix(text, length);
    return kept ? *kept + trailing : text;
}

std::string appendingNewLine(const std::string& text) {
    return text + newLine();
}

std::string removing(const std::string& text, const std::string& occurrence) {
    // An empty occurrence would be found at the same place forever, as the search position would
    // never advance.
    if (occurrence.empty()) return text;
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    // One pass from left to right, by bytes. Matches formed by a removal are not looked for:
    // taking "ab" out of "aabb" leaves "ab".
    for (std::size_t at = text.find(occurrence); at != std::string::npos; at = text.find(occurrence, from)) {
        out.append(text, from, at - from);
        from = at + occurrence.size();
    }
    out.append(text, from, std::string::npos);
    return out;
}

void remove(std::string& text, const std::string& occurrence) {
    // The new text is complete before the assignment, so passing the same string as both arguments
    // works and empties it.
    text = removing(text, occurrence);
}

std::string trimmingWhitespacesAndNewlines(const std::string& text) {
    return NSString::stringByTrimmingCharactersInSet(
        text, foundation::NSCharacterSet::whitespaceAndNewlineCharacterSet());
}

void trimWhitespacesAndNewlines(std::string& text) {
    text = trimmingWhitespacesAndNewlines(text);
}

void appendSpaces(std::string& text, long amount) {
    if (amount < 1) return;
    // A caller's count must not end the process: past the bound, or when memory runs out, the text
    // stays as it was and the refusal is logged.
    constexpr std::size_t kLargestText = std::size_t{1} << 30;
    const auto refuse = [amount](const std::string& reason) {
        foundation::NSLog("appendSpaces refuses %@ spaces: %@", {std::to_string(amount), reason});
    };
    if (static_cast<unsigned long>(amount) > kLargestText - std::min(text.size(), kLargestText)) {
        refuse("a text holds at most " + std::to_string(kLargestText) + " bytes");
        return;
    }
    try {
        text.append(static_cast<std::size_t>(amount), ' ');
    } catch (const std::bad_alloc&) {
        refuse("no memory for them");
    }
}

std::string removeDiacritics(const std::string& text) {
    return NSString::stringByFoldingWithOptions(text, NSString::NSDiacriticInsensitiveSearch,
                                                foundation::NSLocale::currentLocale()->localeIdentifier());
}

std::string alphanumericValue(const std::string& text) {
    std::string out;
    const auto others = foundation::NSCharacterSet::alphanumericCharacterSet().invertedSet();
    // Splits at each character that is not alphanumeric and joins the pieces. "a-1, b" splits into
    // "a", "1", "" and "b", which gives "a1b"; empty pieces add nothing.
    for (const auto& piece : NSString::componentsSeparatedByCharactersInSet(text, others)) out += piece;
    return out;
}

}  // namespace kq
