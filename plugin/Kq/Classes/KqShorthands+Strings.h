#pragma once

// Small conveniences on texts: integer positions counted in characters (extended grapheme clusters),
// shortening, editing, bridging to platform types and two module-wide text constants.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "foundation/NSExpression.h"
#include "foundation/NSURL.h"

namespace kq {

// "𝚫" (U+1D6AB); made once, on first use.
const std::string& deltaChar();
// The escape character U+001B, as a menu item's key equivalent; made once, on first use.
const std::string& keyEquivalentEscape();

bool isNotEmpty(const std::string& text);
// The text as the platform's string object, which here is the same text.
std::string nsString(const std::string& text);
// A notification name, and a user-interface item identifier, with the text as raw value.
std::string notificationName(const std::string& text);
std::string userInterfaceItemIdentifier(const std::string& text);
// A file URL of the text as a path.
std::shared_ptr<foundation::NSURL> fileURL(const std::string& text);
// The URL the text spells; none when it is not a valid URL.
std::shared_ptr<foundation::NSURL> url(const std::string& text);
// The text read as an expression format with no arguments; none (logged) for a format the
// expression reader refuses.
std::shared_ptr<foundation::NSExpression> expression(const std::string& text);

// Character and Unicode.Scalar members. A character is one extended grapheme cluster in UTF-8.
struct CharacterMembers {
    // deltaChar, whatever the character is.
    static std::string delta(const std::string& character);
    static std::string stringValue(const std::string& character);
};
// The scalar as a one-character text; none for a surrogate or a value past U+10FFFF. (Members of
// Unicode.Scalar: the numbers' stringValue would clash with an integer receiver.)
struct UnicodeScalarMembers {
    static std::optional<std::string> characterValue(char32_t scalar);
    static std::optional<std::string> stringValue(char32_t scalar);
};

// Positions: `i` characters from the start. Positions outside the text give none.
// The byte offset of position `i` (0 to the length, the length giving the text's end).
std::optional<std::size_t> stringIndex(const std::string& text, long i);
// The text from position `i` to the end; "" for the length itself, none outside 0...length.
std::optional<std::string> suffixFromIndex(const std::string& text, long i);
// The text from position `i` to the end when 0 <= i < length; none otherwise.
std::optional<std::string> suffixSafeFromIndex(const std::string& text, long i);

// Integer ranges for the subscripts: a..<b and a...b.
struct HalfOpenRange {
    long lower, upper;
};
struct ClosedRange {
    long lower, upper;
};
// The one character at position `i`; none outside the text.
std::optional<std::string> subscript(const std::string& text, long i);
// The characters at a up to b (not included), or through b (included); none when the range does not
// lie within the text or runs backwards.
std::optional<std::string> subscript(const std::string& text, HalfOpenRange range);
std::optional<std::string> subscript(const std::string& text, ClosedRange range);

// Shortening. A text of at most `limit` characters comes back unchanged; a longer one is cut to its first
// `limit` characters and "..." follows, or, with the flag, to its first limit − 3 so the result again
// has `limit` characters. A negative limit, or one under 3 with the flag, leaves the text unchanged.
std::string prefixEllipsed(const std::string& text, long limit, bool ellipsisReplacesLastCharacters = false);
// A text longer than `length` characters cut to that many and `trailing` appended; a negative length
// leaves the text unchanged.
std::string truncate(const std::string& text, long length, const std::string& trailing);

// Editing: the -ing forms return a new text, the others change the text in place.
std::string appendingNewLine(const std::string& text);
std::string removing(const std::string& text, const std::string& occurrence);
void remove(std::string& text, const std::string& occurrence);
std::string trimmingWhitespacesAndNewlines(const std::string& text);
void trimWhitespacesAndNewlines(std::string& text);
// Appends `amount` spaces when it is 1 or more; a count that would make the text longer than 1 GiB is
// refused, logged, and the text left as it was.
void appendSpaces(std::string& text, long amount);
// Folded with the platform's diacritic-insensitive option under the user's locale ("é" gives "e").
std::string removeDiacritics(const std::string& text);
// Only the letters, marks and digits of every script, in order.
std::string alphanumericValue(const std::string& text);

}  // namespace kq
