/*
 * Holds a number as a 128-bit integer mantissa, a power of ten and a sign, so 12.5 is 125 with
 * exponent -1. Integers and parsed text pass through make, which gives a number one compact form
 * that operator== can compare field by field. Doubles take the longer way: they are printed as
 * text and read back by fromString. The way out also goes through digits, which doubleValue hands
 * to a float parser and stringValue lays out with zeros and a point.
 */
#include "foundation/NSDecimal.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace foundation {

namespace {

constexpr int kSmallestExponent = -128;
constexpr int kLargestExponent = 127;

// Peels digits off from the low end and inserts each at the front. Zero has its own case because
// the loop would leave the text empty.
std::string digitsOf(unsigned __int128 value) {
    if (value == 0) return "0";
    std::string digits;
    while (value > 0) {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    }
    return digits;
}

}  // namespace

NSDecimal NSDecimal::notANumber() {
    NSDecimal d;
    d.nan_ = true;
    return d;
}

NSDecimal NSDecimal::make(bool negative, unsigned __int128 mantissa, int exponent) {
    NSDecimal d;
    // Each factor of ten moves into the exponent: 1200 with exponent 0 becomes 12 with exponent 2.
    // A zero mantissa is excluded, since it would divide evenly until the exponent reached its
    // limit.
    while (mantissa != 0 && mantissa % 10 == 0 && exponent < kLargestExponent) {
        mantissa /= 10;
        ++exponent;
    }
    d.mantissa_ = mantissa;
    // Zero gets exponent 0 and no sign, so there is only one zero to compare with.
    d.exponent_ = mantissa == 0 ? 0 : exponent;
    d.negative_ = mantissa != 0 && negative;
    return d;
}

NSDecimal NSDecimal::fromInteger(std::int64_t value) {
    // The magnitude of the smallest value does not fit a signed 64-bit number: widen first.
    const bool negative = value < 0;
    unsigned __int128 magnitude = negative ? static_cast<unsigned __int128>(-(static_cast<__int128>(value)))
                                           : static_cast<unsigned __int128>(value);
    return make(negative, magnitude, 0);
}

NSDecimal NSDecimal::fromDouble(double value) {
    if (!std::isfinite(value)) return notANumber();
    // The shortest scientific form has at most 17 significant digits, so it fits the buffer and
    // stays under the 38-digit limit. When fromString gives none here, the exponent range is the
    // cause.
    char buffer[64];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    auto parsed = fromString(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
    if (parsed) return *parsed;
    // Below the smallest exponent the value is 0; above the largest it cannot be held.
    return std::fabs(value) < 1 ? NSDecimal() : notANumber();
}

std::optional<NSDecimal> NSDecimal::fromString(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    unsigned __int128 mantissa = 0;
    int digits = 0, exponent = 0;
    bool sawDigit = false, sawPoint = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c == '.' && !sawPoint) {
            sawPoint = true;
            continue;
        }
        if (c < '0' || c > '9') break;
        sawDigit = true;
        // Leading zeros don't count towards the digit limit, but after the point they still shift
        // the exponent: "0.05" ends as mantissa 5 with exponent -2.
        if (mantissa == 0 && c == '0') {
            if (sawPoint) --exponent;
            continue;
        }
        // 38 digits stay below 10^38, which fits in 128 bits, so the multiplication below cannot
        // overflow.
        if (digits == kMaximumDigits) return std::nullopt;
        mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
        ++digits;
        if (sawPoint) --exponent;
    }
    if (!sawDigit) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        int written = 0;
        const char* first = text.data() + i + 1;
        const char* last = text.data() + text.size();
        // from_chars accepts a minus but no plus, so the plus is skipped by hand.
        if (first < last && *first == '+') ++first;
        auto [ptr, error] = std::from_chars(first, last, written);
        if (error != std::errc() || ptr != last) return std::nullopt;
        // Exponents this large are turned away before they are added to the count from the
        // fraction; a zero mantissa is still 0.
        if (written > 1000 || written < -1000)
            return mantissa == 0 ? std::optional(NSDecimal()) : std::nullopt;
        exponent += written;
    } else if (i != text.size()) {
        return std::nullopt;
    }
    if (mantissa == 0) return NSDecimal();
    NSDecimal d = make(negative, mantissa, exponent);
    // Checked after make because folding can bring a number into range: "10e-129" becomes 1 with
    // exponent -128 and is accepted.
    if (d.exponent_ < kSmallestExponent || d.exponent_ > kLargestExponent) return std::nullopt;
    return d;
}

NSDecimal NSDecimal::negated() const {
    // Zero stays unsigned, or it would no longer equal NSDecimal().
    if (nan_ || mantissa_ == 0) return *this;
    NSDecimal d = *this;
    d.negative_ = !negative_;
    return d;
}

double NSDecimal::doubleValue() const {
    if (nan_) return std::numeric_limits<double>::quiet_NaN();
    std::string text(negative_ ? "-" : "");
    text += digitsOf(mantissa_);
    text += 'e';
    text += std::to_string(exponent_);
    double value = 0;
    // The text is an integer with an exponent, such as "-125e-1", so the parser rounds once, from
    // the exact decimal value.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::string NSDecimal::stringValue() const {
    if (nan_) return "NaN";
    std::string digits = digitsOf(mantissa_);
    if (exponent_ >= 0) {
        if (mantissa_ != 0) digits.append(static_cast<std::size_t>(exponent_), '0');
    } else {
        const auto fraction = static_cast<std::size_t>(-exponent_);
        // Pads so that a digit stands before the point: 5 with exponent -2 becomes "005", then
        // "0.05".
        if (digits.size() <= fraction) digits.insert(0, fraction - digits.size() + 1, '0');
        digits.insert(digits.size() - fraction, 1, '.');
    }
    if (negative_) digits.insert(digits.begin(), '-');
    return digits;
}

}  // namespace foundation
