#pragma once

// Reading numbers and JSON from texts, the emoji escape form, and a scanner step.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/NSDecimal.h"
#include "foundation/NSScanner.h"
#include "foundation/Value.h"

namespace kq {

// A signed base-10 integer: an optional sign, then digits only; none for "", any other character
// (spaces included) and on overflow.
std::optional<std::int64_t> intValue(const std::string& text);
// The same, unsigned; a negative value gives none.
std::optional<std::uint64_t> uIntValue(const std::string& text);
// A C-locale floating-point text, consumed whole; leading white space is refused. "nan" and "inf" read
// as the standard library reads them.
std::optional<double> doubleValue(const std::string& text);
namespace detail {
// The same reading in single precision, as the text-to-float conversion gives it (a double narrowed
// afterwards could round twice).
std::optional<float> floatValue(const std::string& text);
}  // namespace detail
// The text read by a new decimal-style number formatter in the user's locale ("1,234.5" in en_US,
// "1.234,5" in de_DE), the whole text or nothing: as a decimal, and as the number object (the integer
// kind for a whole number, else the double kind; nil when it does not read).
std::optional<foundation::NSDecimal> decimalValue(const std::string& text);
foundation::Value numberValue(const std::string& text);
// One entry per character: its ASCII code, or none outside ASCII ("\r\n" counts as the line feed).
std::vector<std::optional<std::uint8_t>> asciiDecimalCode(const std::string& text);
// The text's JSON when it is an object; none when it does not parse or is anything else.
std::optional<foundation::Value::Dictionary> dictionary(const std::string& text);

// The text in the platform's non-lossy ASCII encoding (characters outside ASCII as backslash escapes),
// read back as text up to the first zero byte. Present for every valid UTF-8 text.
std::optional<std::string> encodeEmoji(const std::string& text);
// The escapes turned back into characters; the text unchanged when it does not decode (for example
// because it already holds characters outside ASCII).
std::string decodeEmoji(const std::string& text);

// Moves the scanner past the next occurrence of `text`, or to the end when it does not occur.
void scanAfter(foundation::NSScanner& scanner, const std::string& text);

}  // namespace kq
