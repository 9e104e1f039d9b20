#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "foundation/Value.h"

namespace foundation {

class NSLocale;

// One argument of a printf-style format, of a type the format's specifier must match: an integer (any
// width, signed or not, kept as its 64 bits), a floating-point number, a text, or an object.
class FormatArgument {
public:
    template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    FormatArgument(T integer) : storage_(static_cast<std::int64_t>(integer)) {}
    FormatArgument(double number) : storage_(number) {}
    FormatArgument(float number) : storage_(static_cast<double>(number)) {}
    FormatArgument(const char* text) : storage_(std::string(text ? text : "")) {}
    FormatArgument(std::string text) : storage_(std::move(text)) {}
    FormatArgument(std::string_view text) : storage_(std::string(text)) {}
    FormatArgument(Value object) : storage_(std::move(object)) {}

    const std::int64_t* integer() const { return std::get_if<std::int64_t>(&storage_); }
    const double* number() const { return std::get_if<double>(&storage_); }
    const std::string* text() const { return std::get_if<std::string>(&storage_); }
    const Value* object() const { return std::get_if<Value>(&storage_); }

private:
    std::variant<std::int64_t, double, std::string, Value> storage_;
};

using FormatArguments = std::vector<FormatArgument>;

// Widths and precisions beyond this are refused: a format from outside must not make us build huge
// texts.
inline constexpr int kLargestFormatWidth = 10000;

// String(format:): the format's specifiers filled from the arguments.
//   %@         a text, or an object's description
//   %s         a text
//   %d %i      a signed integer: its low 32 bits (h: 16, hh: 8; l, ll, q, z, t, j: all 64)
//   %u %x %X %o  the same widths read as unsigned
//   %f %F %e %E %g %G %a %A  a floating-point number
//   %%         a percent sign
// with flags (- + space # 0 and ' for grouping), width and precision (numbers or *, taking an
// integer argument), and positions (%2$@, %1$*2$d); a format uses positions throughout or not at all.
// Numbers are written with ASCII digits as the C locale writes them; with a locale, its decimal
// separator replaces the point and, under the ' flag, its grouping separator joins groups of three.
//
// The format may come from outside (a string table): a specifier without its argument, with an
// argument of another type, or that is malformed refuses the whole call (logged, no text). It never
// reads past the arguments. Arguments no specifier takes are ignored.
std::optional<std::string> stringWithFormat(std::string_view format, const FormatArguments& arguments);
std::optional<std::string> stringWithFormat(std::string_view format, const FormatArguments& arguments,
                                            const NSLocale& locale);

// The user's current locale: String(format:locale: .current).
std::optional<std::string> localizedStringWithFormat(std::string_view format,
                                                     const FormatArguments& arguments);

}  // namespace foundation
