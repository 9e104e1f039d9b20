/*
 * Turns text into numbers, character codes, dictionaries and escaped ASCII, with an empty optional
 * as the usual answer for input that does not fit. Integers and floating-point values each go
 * through one template that must consume the whole text, so trailing characters refuse it instead
 * of being dropped. Decimal and number values go through a platform formatter made anew for each
 * call. The one state kept between calls is the C locale object behind the floating-point readers.
 */
#include <locale.h>

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <type_traits>

#include "Kq/Classes/KqShorthands+Parsing.h"
#include "foundation/NSJSONSerialization.h"
#include "foundation/NSNumberFormatter.h"
#include "foundation/NSString.h"
#include "foundation/NSStringEncoding.h"

namespace kq {

namespace {

// Strips one optional sign, checks the rest by hand, then lets from_chars convert and detect
// overflow: "+42" gives 42, while "", "-" and " 42" give none.
template <class Integer>
std::optional<Integer> integerValue(const std::string& text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    // Also stops a second sign: without this loop "+-5" would lose its "+" and from_chars would
    // read the remaining "-5" as a negative number.
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    // An unsigned value takes "-0" as 0; every other negative value is out of its range.
    if (negative && std::is_unsigned_v<Integer>) {
        return digits.find_first_not_of('0') == std::string_view::npos ? std::optional<Integer>(0)
                                                                       : std::nullopt;
    }
    // from_chars takes "-" but not "+": read from the sign for a negative value, past it otherwise.
    const char* begin = negative ? digits.data() - 1 : digits.data();
    const char* end = digits.data() + digits.size();
    Integer value{};
    auto [ptr, error] = std::from_chars(begin, end, value);
    // Overflow ends here: "9223372036854775808" is one past the signed 64-bit maximum, so intValue
    // gives none where uIntValue accepts it.
    if (error != std::errc() || ptr != end) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::int64_t> intValue(const std::string& text) {
    return integerValue<std::int64_t>(text);
}
std::optional<std::uint64_t> uIntValue(const std::string& text) {
    return integerValue<std::uint64_t>(text);
}

namespace {

template <class Number>
std::optional<Number> cLocaleNumber(const std::string& text) {
    // An empty text must be refused first: strtod would consume nothing, the end check below would
    // still match, and the result would be 0.
    if (text.empty() || text.find('\0') != std::string::npos) return std::nullopt;
    const unsigned char first = static_cast<unsigned char>(text.front());
    // strtod skips leading white space by itself, so " 1.5" would otherwise be accepted although
    // "1.5 " is not.
    if (first == ' ' || (first >= '\t' && first <= '\r')) return std::nullopt;
    // The C locale's reading, whatever the process's locale is; out-of-range values read as infinity
    // or zero with their sign, as strtod and strtof give them.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    if (!cLocale) return std::nullopt;
    char* end = nullptr;
    Number value;
    // A float is read by strtof_l directly, because going through double would round twice.
    if constexpr (std::is_same_v<Number, float>)
        value = strtof_l(text.c_str(), &end, cLocale);
    else
        value = strtod_l(text.c_str(), &end, cLocale);
    if (end != text.c_str() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<double> doubleValue(const std::string& text) {
    return cLocaleNumber<double>(text);
}

std::optional<float> detail::floatValue(const std::string& text) {
    return cLocaleNumber<float>(text);
}

namespace {

// Sets no locale, so separators follow the formatter's default, unlike doubleValue, which takes
// only "." as the decimal point.
foundation::NSNumberFormatter decimalFormatter() {
    foundation::NSNumberFormatter formatter;
    formatter.setNumberStyle(foundation::NSNumberFormatterStyle::DecimalStyle);
    return formatter;
}

}  // namespace

std::optional<foundation::NSDecimal> decimalValue(const std::string& text) {
    return decimalFormatter().decimalFromString(text);
}

foundation::Value numberValue(const std::string& text) {
    return decimalFormatter().numberFromString(text);
}

// Gives one entry per character, not per byte, keeping positions aligned: "a\r\né" yields 97, 10,
// none.
std::vector<std::optional<std::uint8_t>> asciiDecimalCode(const std::string& text) {
    const auto bounds = foundation::NSString::characterBoundaries(text);
    std::vector<std::optional<std::uint8_t>> codes;
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
        const std::string_view character(text.data() + bounds[i], bounds[i + 1] - bounds[i]);
        if (character == "\r\n") {
            codes.emplace_back(std::uint8_t{'\n'});
        } else if (character.size() == 1 && static_cast<unsigned char>(character[0]) < 0x80) {
            codes.emplace_back(static_cast<std::uint8_t>(character[0]));
        } else {
            codes.emplace_back(std::nullopt);
        }
    }
    return codes;
}

std::optional<foundation::Value::Dictionary> dictionary(const std::string& text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const foundation::Value object =
        foundation::NSJSONSerialization::JSONObjectWithData(bytes, text.size(), 0, nullptr);
    // Null when the JSON does not parse or its top level is, say, an array. The pointer belongs to
    // the local object, so the members are copied out on return.
    const auto* members = object.dictionary();
    if (!members) return std::nullopt;
    return *members;
}

std::optional<std::string> encodeEmoji(const std::string& text) {
    auto bytes = foundation::dataUsingEncoding(text, foundation::NSNonLossyASCIIStringEncoding);
    if (!bytes) return std::nullopt;
    std::string encoded(bytes->begin(), bytes->end());
    // Read back as a C string: it ends at the first zero byte.
    if (auto zero = encoded.find('\0'); zero != std::string::npos) encoded.resize(zero);
    return encoded;
}

// Text that cannot be decoded comes back unchanged, so unlike encodeEmoji there is no failure for
// the caller to handle.
std::string decodeEmoji(const std::string& text) {
    auto decoded = foundation::stringWithData(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                                              foundation::NSNonLossyASCIIStringEncoding);
    return decoded ? *decoded : text;
}

// The first call stops in front of the text and the second steps over it, so the order matters: on
// "a=b" with "=", scanning resumes at "b".
void scanAfter(foundation::NSScanner& scanner, const std::string& text) {
    scanner.scanUpToString(text);
    scanner.scanString(text);
}

}  // namespace kq
