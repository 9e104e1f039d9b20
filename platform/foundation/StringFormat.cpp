/*
 * Expands printf-style format strings, with %@ for texts and objects, against a list of typed
 * arguments. A Formatter walks the format once, copies literal text and turns each specifier into
 * a piece, which is printed, given locale separators, grouped and finally padded. Numbers go
 * through snprintf in the C locale without a width, so that separators and padding can be put in
 * afterwards. The first specifier that cannot be honoured is logged with its offset and makes the
 * whole call return nullopt. The public functions differ only in where the separators come from.
 */
#include "foundation/StringFormat.h"

#include <locale.h>
#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/ASCII.h"
#include "foundation/NSLocale.h"
#include "foundation/SystemLog.h"

namespace foundation {

namespace {

// Bounds widths, precisions and argument positions alike, because readNumber reads all three.
constexpr int kLargestWidth = kLargestFormatWidth;

struct Separators {
    std::string decimal = ".";
    std::string grouping;  // empty: the ' flag groups nothing
};

// Asks ICU for the locale's decimal and grouping symbols as UTF-8, which may take several bytes
// each. If ICU reports a failure, the defaults stay: a point and no grouping.
Separators separatorsOf(const NSLocale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::DecimalFormatSymbols symbols(icu::Locale(locale.localeIdentifier().c_str()), status);
    Separators separators;
    if (U_FAILURE(status)) return separators;
    // toUTF8String appends, so the default has to go first.
    separators.decimal.clear();
    symbols.getConstSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol)
        .toUTF8String(separators.decimal);
    separators.grouping.clear();
    symbols.getConstSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol)
        .toUTF8String(separators.grouping);
    if (separators.decimal.empty()) separators.decimal.assign(1, '.');
    return separators;
}

// snprintf in the C locale whatever the process's locale is.
class CNumericLocale {
public:
    // uselocale switches only the calling thread and returns the locale it had, which the
    // destructor puts back. Other threads keep theirs.
    CNumericLocale() : previous_(uselocale(cLocale())) {}
    ~CNumericLocale() { uselocale(previous_); }

private:
    static locale_t cLocale() {
        // Created once, on first use, and kept for the life of the process.
        static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        return c;
    }
    locale_t previous_;
};

// The pattern's length modifier must match T, since snprintf cannot check it: callers pass "ll"
// patterns with 64-bit integers and bare ones with a double. Results of up to 127 characters fit
// the stack buffer. A longer one, such as 1.0 with 200 decimals at 202 characters, is printed
// again into a string of the measured size.
template <class T>
std::string printed(const std::string& pattern, T value) {
    CNumericLocale c;
    char small[128];
    int length = std::snprintf(small, sizeof small, pattern.c_str(), value);
    if (length < 0) return {};
    if (static_cast<std::size_t>(length) < sizeof small)
        return std::string(small, static_cast<std::size_t>(length));
    // The extra byte is for the NUL that snprintf writes, and the resize below drops it.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), pattern.c_str(), value);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx): "é" is C3 A9 and counts as
// one.
std::size_t codePointCount(std::string_view text) {
    std::size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

// The first `count` code points of the text.
std::string_view codePointPrefix(std::string_view text, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            // Stops at the lead byte of the next code point, so a sequence is not split: two code
            // points of "né!" are the first three bytes.
            if (seen == count) return text.substr(0, i);
            ++seen;
        }
    }
    return text;
}

struct Specifier {
    bool leftAlign = false, plus = false, space = false, alternate = false, zero = false, grouping = false;
    int width = -1;      // -1: none
    int precision = -1;  // -1: none
    std::string length;
    char conversion = 0;
};

// Holds the state of one pass over one format. The argument mode and the next argument index carry
// over from specifier to specifier, so each call makes a fresh Formatter. It keeps only views and
// pointers to its inputs, which must outlive run().
class Formatter {
public:
    Formatter(std::string_view format, const FormatArguments& arguments, const Separators* separators)
        : format_(format), arguments_(arguments), separators_(separators) {}

    std::optional<std::string> run() {
        std::string out;
        std::size_t i = 0;
        while (i < format_.size()) {
            std::size_t percent = format_.find('%', i);
            if (percent == std::string_view::npos) {
                out.append(format_.substr(i));
                break;
            }
            out.append(format_.substr(i, percent - i));
            i = percent + 1;
            if (i < format_.size() && format_[i] == '%') {
                out += '%';
                ++i;
                continue;
            }
            auto piece = specifier(i, percent);
            // One refused specifier discards the text built so far.
            if (!piece) return std::nullopt;
            out += *piece;
        }
        return out;
    }

private:
    std::optional<std::string> refuse(std::size_t at, const std::string& why) {
        NSLog("Refused format at offset %@: %@", {std::to_string(at), why});
        return std::nullopt;
    }

    // Reads "<digits>" (returns -1 when none); false when the number is out of bounds.
    bool readNumber(std::size_t& i, int& number) {
        number = -1;
        if (i >= format_.size() || !isASCIIDigit(format_[i])) return true;
        long value = 0;
        while (i < format_.size() && isASCIIDigit(format_[i])) {
            value = value * 10 + (format_[i] - '0');
            // Checked after every digit, so a long run of digits is refused before the value can
            // overflow.
            if (value > kLargestWidth) return false;
            ++i;
        }
        number = static_cast<int>(value);
        return true;
    }

    // "<digits>$" at i: the position it names (1-based), 0 when there is none.
    bool readPosition(std::size_t& i, int& position) {
        position = 0;
        // Reads ahead on a copy, because digits without a "$" belong to the flags or the width. In
        // "%2$5d" the 2 is taken as the position, while in "%05d" nothing is consumed and the 0 is
        // read again as a flag.
        std::size_t j = i;
        int number = -1;
        if (!readNumber(j, number)) return false;
        if (number >= 0 && j < format_.size() && format_[j] == '$') {
            // Positions count from 1, so "%0$d" is refused.
            if (number == 0) return false;
            position = number;
            i = j + 1;
        }
        return true;
    }

    // The argument for a specifier: by its position, or the next one in order.
    const FormatArgument* take(int position) {
        bool positional = position > 0;
        // The first argument taken fixes the mode for the whole format, and a later one of the
        // other style is refused: "%1$@ %@" fails at its second specifier. Widths and precisions
        // given as "*" come through here too and follow the same rule.
        if (mode_ == Mode::Unknown) mode_ = positional ? Mode::Positional : Mode::Sequential;
        if ((mode_ == Mode::Positional) != positional) return nullptr;
        std::size_t index = positional ? static_cast<std::size_t>(position - 1) : next_++;
        if (index >= arguments_.size()) return nullptr;
        return &arguments_[index];
    }

    // A width or precision given as "*" or "*<n>$": an integer argument.
    bool starValue(std::size_t& i, int& value, std::string& why) {
        ++i;  // '*'
        int position = 0;
        if (!readPosition(i, position)) {
            why = "bad argument position";
            return false;
        }
        const FormatArgument* argument = take(position);
        if (!argument || !argument->integer()) {
            why = "missing integer argument for *";
            return false;
        }
        std::int64_t v = *argument->integer();
        // The symmetric bound keeps the cast to int exact and lets specifier() negate a negative
        // width without overflow.
        if (v > kLargestWidth || v < -kLargestWidth) {
            why = "width or precision too large";
            return false;
        }
        value = static_cast<int>(v);
        return true;
    }

    // Parses one specifier in the fixed order position, flags, width, precision, length,
    // conversion, and leaves i just past it. The offset of its percent sign, at, is used only for
    // the log. A break out of the conversion switch means a combination that is not supported.
    std::optional<std::string> specifier(std::size_t& i, std::size_t at) {
        Specifier s;
        int position = 0;
        if (!readPosition(i, position)) return refuse(at, "bad argument position");
        for (; i < format_.size(); ++i) {
            char c = format_[i];
            if (c == '-')
                s.leftAlign = true;
            else if (c == '+')
                s.plus = true;
            else if (c == ' ')
                s.space = true;
            else if (c == '#')
                s.alternate = true;
            else if (c == '0')
                s.zero = true;
            else if (c == '\'')
                s.grouping = true;
            else
                break;
        }
        std::string why;
        if (i < format_.size() && format_[i] == '*') {
            if (!starValue(i, s.width, why)) return refuse(at, why);
            // As in printf, a negative width argument means left alignment: -6 acts like "-" with
            // width 6.
            if (s.width < 0) {
                s.leftAlign = true;
                s.width = -s.width;
            }
        } else if (!readNumber(i, s.width)) {
            return refuse(at, "width too large");
        }
        if (i < format_.size() && format_[i] == '.') {
            ++i;
            if (i < format_.size() && format_[i] == '*') {
                if (!starValue(i, s.precision, why)) return refuse(at, why);
                // A negative precision argument counts as none given, whereas a "." without digits
                // means precision 0.
                if (s.precision < 0) s.precision = -1;
            } else {
                if (!readNumber(i, s.precision)) return refuse(at, "precision too large");
                if (s.precision < 0) s.precision = 0;
            }
        }
        while (i < format_.size() && std::strchr("hlqLztj", format_[i]) && s.length.size() < 2)
            s.length += format_[i++];
        if (i >= format_.size()) return refuse(at, "incomplete specifier");
        s.conversion = format_[i++];

        // Taken after any "*" arguments, so "%*d" with 6 and 42 uses 6 as the width and prints 42
        // padded to six places.
        const FormatArgument* argument = take(position);
        if (!argument) return refuse(at, "missing argument");
        switch (s.conversion) {
            case '@':
                if (!s.length.empty()) break;
                if (argument->text()) return padded(textPiece(*argument->text(), s), s, false);
                if (argument->object())
                    return padded(textPiece(argument->object()->description(), s), s, false);
                return refuse(at, "%@ needs a text or an object");
            case 's':
                if (!s.length.empty()) break;
                if (argument->text()) return padded(textPiece(*argument->text(), s), s, false);
                return refuse(at, "%s needs a text");
            case 'd':
            case 'i':
            case 'u':
            case 'x':
            case 'X':
            case 'o':
                if (!argument->integer()) return refuse(at, "integer specifier without an integer");
                // A precision turns the "0" flag off for integers, as in printf: 7 with "%05.3d"
                // gives 007 after two spaces, not 00007.
                if (auto text = integerPiece(*argument->integer(), s))
                    return padded(*text, s, s.precision < 0);
                break;
            case 'f':
            case 'F':
            case 'e':
            case 'E':
            case 'g':
            case 'G':
            case 'a':
            case 'A':
                if (!argument->number()) return refuse(at, "floating-point specifier without a number");
                if (!(s.length.empty() || s.length == "l" || s.length == "L")) break;
                return floatingPiece(*argument->number(), s);
            default:
                break;
        }
        return refuse(at, "unsupported specifier");
    }

    // A precision limits texts by code points, not bytes, so a cut text stays valid UTF-8 if it
    // was valid before.
    std::string textPiece(std::string_view text, const Specifier& s) {
        if (s.precision >= 0) text = codePointPrefix(text, static_cast<std::size_t>(s.precision));
        return std::string(text);
    }

    // printf's flags (without width, which padded() applies after the separators went in).
    std::string flagsOf(const Specifier& s) {
        std::string pattern = "%";
        if (s.plus) pattern += '+';
        if (s.space) pattern += ' ';
        if (s.alternate) pattern += '#';
        if (s.precision >= 0) {
            pattern += '.';
            pattern += std::to_string(s.precision);
        }
        return pattern;
    }

    // Reads the argument at the size the length modifier names: 32 bits by default, 16 for "h", 8
    // for "hh" and 64 otherwise. So 300 with "%hhd" keeps its low byte and prints 44, and -1 gives
    // 4294967295 with "%u" but 18446744073709551615 with "%lu". Everything is then printed through
    // a 64-bit pattern, whatever the size was.
    std::optional<std::string> integerPiece(std::int64_t value, const Specifier& s) {
        const bool isSigned = s.conversion == 'd' || s.conversion == 'i';
        const auto bits = static_cast<std::uint64_t>(value);
        std::string pattern = flagsOf(s);
        std::string text;
        if (s.length.empty() || s.length == "h" || s.length == "hh") {
            // The low 32, 16 or 8 bits; narrowing unsigned to signed wraps (defined since C++20).
            const auto low32 = static_cast<std::uint32_t>(bits);
            std::uint32_t narrowed = s.length.empty()  ? low32
                                     : s.length == "h" ? static_cast<std::uint16_t>(bits)
                                                       : static_cast<std::uint8_t>(bits);
            long long asSigned = s.length.empty()  ? static_cast<std::int32_t>(low32)
                                 : s.length == "h" ? static_cast<std::int16_t>(narrowed)
                                                   : static_cast<std::int8_t>(narrowed);
            if (isSigned)
                text = printed(pattern + "lld", asSigned);
            else
                text = printed(pattern + "ll" + s.conversion, static_cast<unsigned long long>(narrowed));
        } else if (s.length == "L") {
            // "L" belongs to floating-point conversions; nullopt makes specifier() refuse it here.
            return std::nullopt;
        } else {
            if (isSigned)
                text = printed(pattern + "lld", static_cast<long long>(value));
            else
                text = printed(pattern + "ll" + s.conversion, static_cast<unsigned long long>(bits));
        }
        // Hexadecimal and octal digits are not grouped.
        if (s.grouping && (isSigned || s.conversion == 'u')) text = grouped(text);
        return text;
    }

    // The length modifier is left out of the pattern because the value is a plain double; with "L"
    // snprintf would expect a long double. Infinities and NaN get no separators and are padded
    // with spaces even under "0".
    std::optional<std::string> floatingPiece(double value, const Specifier& s) {
        std::string text = printed(flagsOf(s) + s.conversion, value);
        const bool finite = std::isfinite(value);
        if (finite && separators_) {
            std::size_t point = text.find('.');
            // The decimal point has to be replaced before grouping. With "." as the grouping
            // separator, 1234567.5 must first become 1234567,5 and then 1.234.567,5; the other way
            // round, the search for a point would find a grouping mark.
            if (point != std::string::npos) text.replace(point, 1, separators_->decimal);
            if (s.grouping && std::strchr("fFgG", s.conversion)) text = grouped(text);
        }
        return padded(text, s, finite);
    }

    // Joins the leading run of digits in groups of three with the locale's grouping separator.
    std::string grouped(const std::string& text) {
        // Without a locale, or in one with no grouping symbol, the ' flag has no effect.
        if (!separators_ || separators_->grouping.empty()) return text;
        std::size_t begin = 0;
        while (begin < text.size() && !isASCIIDigit(text[begin])) ++begin;
        std::size_t end = begin;
        while (end < text.size() && isASCIIDigit(text[end])) ++end;
        std::string out = text.substr(0, begin);
        for (std::size_t k = begin; k < end; ++k) {
            out += text[k];
            std::size_t remaining = end - k - 1;
            // A separator goes in wherever a multiple of three digits is left: in 1234567 that is
            // after the 1, with six to go, and after the 4, with three.
            if (remaining > 0 && remaining % 3 == 0) out += separators_->grouping;
        }
        out += text.substr(end);
        return out;
    }

    // Pads to the width: spaces on the left (or the right with "-"), or zeros after the sign and any
    // "0x" prefix when "0" applies to a number.
    std::string padded(const std::string& text, const Specifier& s, bool zeroApplies) {
        // Width is measured in code points, so a separator of several bytes takes up one place.
        std::size_t length = codePointCount(text);
        if (s.width < 0 || length >= static_cast<std::size_t>(s.width)) return text;
        std::size_t missing = static_cast<std::size_t>(s.width) - length;
        // Tested before the zero flag, so "-" wins when both are given.
        if (s.leftAlign) return text + std::string(missing, ' ');
        if (s.zero && zeroApplies && s.conversion != '@' && s.conversion != 's') {
            // Zeros go behind the sign and prefix: -42 at width 6 becomes -00042, and 0x2a at
            // width 8 becomes 0x00002a.
            std::size_t at = 0;
            if (at < text.size() && std::strchr("+- ", text[at])) ++at;
            if (at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X'))
                at += 2;
            std::string out = text;
            out.insert(at, missing, '0');
            return out;
        }
        return std::string(missing, ' ') + text;
    }

    // Unknown lasts until the first argument is taken.
    enum class Mode { Unknown, Sequential, Positional };
    std::string_view format_;
    const FormatArguments& arguments_;
    // Null when formatting without a locale: numbers then keep the plain point and are not
    // grouped.
    const Separators* separators_;
    Mode mode_ = Mode::Unknown;
    std::size_t next_ = 0;
};

}  // namespace

std::optional<std::string> stringWithFormat(std::string_view format, const FormatArguments& arguments) {
    return Formatter(format, arguments, nullptr).run();
}

std::optional<std::string> stringWithFormat(std::string_view format, const FormatArguments& arguments,
                                            const NSLocale& locale) {
    // The separators live in this frame until run() returns, which is as long as the Formatter
    // points to them.
    Separators separators = separatorsOf(locale);
    return Formatter(format, arguments, &separators).run();
}

std::optional<std::string> localizedStringWithFormat(std::string_view format,
                                                     const FormatArguments& arguments) {
    // The current locale is looked up on every call, so nothing is cached here between calls.
    return stringWithFormat(format, arguments, *NSLocale::currentLocale());
}

}  // namespace foundation
