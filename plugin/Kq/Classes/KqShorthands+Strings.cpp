#include <algorithm>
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

std::vector<std::size_t> characters(const std::string& text) {
    return NSString::characterBoundaries(text);
}

long characterCount(const std::vector<std::size_t>& bounds) {
    return static_cast<long>(bounds.size()) - 1;
}

// The text's first `n` characters (0 <= n <= count).
std::string prefixOf(const std::string& text, const std::vector<std::size_t>& bounds, long n) {
    return text.substr(0, bounds[static_cast<std::size_t>(n)]);
}

std::string slice(const std::string& text, const std::vector<std::size_t>& bounds, long from, long to) {
    const std::size_t start = bounds[static_cast<std::size_t>(from)],
                      end = bounds[static_cast<std::size_t>(to)];
    return text.substr(start, end - start);
}

}  // namespace

const std::string& deltaChar() {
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
    if (scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) return std::nullopt;
    std::string out;
    foundation::appendUTF8(out, scalar);
    return out;
}

std::optional<std::string> UnicodeScalarMembers::stringValue(char32_t scalar) {
    return characterValue(scalar);
}

std::optional<std::size_t> stringIndex(const std::string& text, long i) {
    const auto bounds = characters(text);
    if (i < 0 || i > characterCount(bounds)) return std::nullopt;
    return bounds[static_cast<std::size_t>(i)];
}

std::optional<std::string> suffixFromIndex(const std::string& text, long i) {
    auto start = stringIndex(text, i);
    if (!start) return std::nullopt;
    return text.substr(*start);
}

std::optional<std::string> suffixSafeFromIndex(const std::string& text, long i) {
    const auto bounds = characters(text);
    if (i < 0 || i >= characterCount(bounds)) return std::nullopt;
    return text.substr(bounds[static_cast<std::size_t>(i)]);
}

std::optional<std::string> subscript(const std::string& text, long i) {
    const auto bounds = characters(text);
    if (i < 0 || i >= characterCount(bounds)) return std::nullopt;
    return slice(text, bounds, i, i + 1);
}

std::optional<std::string> subscript(const std::string& text, HalfOpenRange range) {
    const auto bounds = characters(text);
    if (range.lower < 0 || range.lower > range.upper || range.upper > characterCount(bounds))
        return std::nullopt;
    return slice(text, bounds, range.lower, range.upper);
}

std::optional<std::string> subscript(const std::string& text, ClosedRange range) {
    const auto bounds = characters(text);
    if (range.lower < 0 || range.lower > range.upper || range.upper >= characterCount(bounds))
        return std::nullopt;
    return slice(text, bounds, range.lower, range.upper + 1);
}

std::string prefixEllipsed(const std::string& text, long limit, bool ellipsisReplacesLastCharacters) {
    static const std::string kEllipsis = "...";
    if (!ellipsisReplacesLastCharacters) return truncate(text, limit, kEllipsis);
    // The ellipsis takes the place of the last three characters kept; a limit under 3 has none to give.
    const auto bounds = characters(text);
    if (limit < 3 || characterCount(bounds) <= limit) return text;
    return prefixOf(text, bounds, limit - 3) + kEllipsis;
}

std::string truncate(const std::string& text, long length, const std::string& trailing) {
    const auto bounds = characters(text);
    if (length < 0 || characterCount(bounds) <= length) return text;
    return prefixOf(text, bounds, length) + trailing;
}

std::string appendingNewLine(const std::string& text) {
    return text + newLine();
}

std::string removing(const std::string& text, const std::string& occurrence) {
    if (occurrence.empty()) return text;
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t at = text.find(occurrence); at != std::string::npos; at = text.find(occurrence, from)) {
        out.append(text, from, at - from);
        from = at + occurrence.size();
    }
    out.append(text, from, std::string::npos);
    return out;
}

void remove(std::string& text, const std::string& occurrence) {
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
    for (const auto& piece : NSString::componentsSeparatedByCharactersInSet(text, others)) out += piece;
    return out;
}

}  // namespace kq
