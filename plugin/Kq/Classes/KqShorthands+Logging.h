#pragma once

// The library's console logging: module-level functions that take any number of values of any type and
// join them with single spaces. Only printApp and printErrorOctagonalSign write, a whole line to
// standard output; the printLog group renders and drops the text, and the rest look at nothing.

#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "foundation/NSObject.h"
#include "foundation/Value.h"

namespace kq {

// The text that starts every written line: set once, on first use, to the empty text.
const std::string& printPrefix();

namespace detail {

// A floating-point value as the platform's print renders it: the shortest digits that read back as
// the same value of its own type (so 0.1f shows "0.1"), in decimal with at least one digit after the
// point from 1e-4 up to 2^53 (2^24 for a float), in exponent form outside that range.
template <class F>
std::string floatingText(F d) {
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
    char buffer[64];
    const F magnitude = std::fabs(d);
    const F exactIntegers = std::ldexp(F(1), std::numeric_limits<F>::digits);
    if (magnitude == 0 || (magnitude >= F(1e-4) && magnitude < exactIntegers)) {
        auto end = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::fixed).ptr;
        std::string text(buffer, end);
        if (text.find('.') == std::string::npos) text += ".0";
        return text;
    }
    auto end = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::scientific).ptr;
    return std::string(buffer, end);
}

template <class T>
std::string rendered(const T& value);

// A C text pointer, which may be null: printed as nil then, never read.
template <class T>
inline constexpr bool isCharPointer = std::is_same_v<T, const char*> || std::is_same_v<T, char*>;

// The text as the platform's debug description shows it inside an optional: quoted, with quotes,
// backslashes and every character that would not show as itself escaped ("\t", "\0", "\u{01}").
std::string debugQuoted(std::string_view text);

// Inside an optional a text, or a character, shows quoted.
template <class T>
std::string debugRendered(const T& value) {
    if constexpr (std::is_same_v<T, std::nullptr_t>) {
        return "nil";
    } else if constexpr (isCharPointer<T>) {
        return value ? debugQuoted(value) : "nil";
    } else if constexpr (std::is_same_v<T, char>) {
        return debugQuoted(std::string_view(&value, 1));
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return debugQuoted(std::string_view(value));
    } else {
        return rendered(value);
    }
}

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsSharedPointer : std::false_type {};
template <class T>
struct IsSharedPointer<std::shared_ptr<T>> : std::true_type {};

template <class T>
std::string rendered(const T& value) {
    // Null pointers first: a null pointer converts to a text view too, one that would be read.
    if constexpr (std::is_same_v<T, std::nullptr_t> || std::is_same_v<T, std::nullopt_t>) {
        return "nil";
    } else if constexpr (isCharPointer<T>) {
        return value ? std::string(value) : "nil";
    } else if constexpr (std::is_same_v<T, bool>) {
        return value ? "true" : "false";
    } else if constexpr (std::is_same_v<T, char>) {
        return std::string(1, value);
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return std::string(std::string_view(value));
    } else if constexpr (std::is_integral_v<T>) {
        return std::to_string(value);
    } else if constexpr (std::is_same_v<T, float>) {
        return floatingText(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        return floatingText(static_cast<double>(value));
    } else if constexpr (IsOptional<T>::value) {
        return value ? "Optional(" + debugRendered(*value) + ")" : "nil";
    } else if constexpr (IsSharedPointer<T>::value) {
        return value ? rendered(*value) : "nil";
    } else {
        return value.description();  // Value, NSObject and everything else with a description
    }
}

template <class... Ts>
std::string joined(const Ts&... values) {
    std::string text;
    bool first = true;
    ((text += (first ? "" : " "), text += rendered(values), first = false), ...);
    return text;
}

void writeLine(const std::string& line);

}  // namespace detail

// " " + the joined values, after printPrefix: every line begins with a space.
template <class... Ts>
void printApp(const Ts&... values) {
    detail::writeLine(printPrefix() + " " + detail::joined(values...));
}

// printError🛑: printPrefix, "❌ " and the joined values.
template <class... Ts>
void printErrorOctagonalSign(const Ts&... values) {
    detail::writeLine(printPrefix() + "\u274C " + detail::joined(values...));
}

// Render and join, write nothing.
template <class... Ts>
void printLog(const Ts&... values) {
    [[maybe_unused]] std::string dropped = detail::joined(values...);
}
template <class... Ts>
void printDate(const Ts&... values) {
    printLog(values...);
}
template <class... Ts>
void printCheck(const Ts&... values) {
    printLog(values...);
}
template <class... Ts>
void printGreen(const Ts&... values) {
    printLog(values...);
}
template <class... Ts>
void printWarning(const Ts&... values) {
    printLog(values...);
}
template <class... Ts>
void printWarningDebug(const Ts&... values) {
    printLog(values...);
}

// Do nothing at all.
template <class... Ts>
void printErrorLargeRedCircle(const Ts&...) {}
template <class... Ts>
void printErrorDebug(const Ts&...) {}
template <class... Ts>
void printFunc(const Ts&...) {}
template <class... Ts>
void printLink(const Ts&...) {}
// Takes the values and, after them, whatever file, function and line the caller passes: a pack cannot
// be followed by parameters that default to the caller's place.
template <class... Ts>
void printLogL(const Ts&...) {}
// One text, the caller's file, function and line. The texts are never read, so a null one is fine.
template <class T>
concept LoggedText = std::is_convertible_v<const T&, std::string_view>;
template <LoggedText Text, LoggedText File = const char*, LoggedText Function = const char*>
void printWarningL(const Text&, const File& = __builtin_FILE(), const Function& = __builtin_FUNCTION(),
                   long = __builtin_LINE()) {}
template <LoggedText Text, LoggedText File = const char*>
void printErrorL(const Text&, const File& = __builtin_FILE(), long = __builtin_LINE()) {}

}  // namespace kq
