#pragma once

#include <functional>
#include <optional>
#include <string>

#include "appkit/NSFont.h"
#include "appkit/NSGeometry.h"
#include "foundation/NSRange.h"
#include "foundation/Value.h"

namespace kq {

// The string category's class methods. `validString` forwards to `validatedString` of the class that
// received the message: call it as `Sub::validString<Sub>(value)` for a subclass that overrides it.
struct NSStringKq {
    template <class Receiver = NSStringKq>
    static std::string validString(const foundation::Value& value) {
        return Receiver::validatedString(value);
    }
    // Nil gives ""; any other object its description text.
    static std::string validatedString(const foundation::Value& value);
    static std::string stringFromBoolean(bool value);
    // The bytes decoded as UTF-8; nothing when they are not valid UTF-8.
    static std::optional<std::string> stringWithData(const foundation::Value::Bytes& bytes);
};

// The 16-byte MD5 digest (RFC 1321) of the text's UTF-8 bytes, raw: neither hexadecimal nor Base64.
foundation::Value::Bytes hashMD5Data(const std::string& text);
// The SHA-1 digest of the text's UTF-8 bytes as 40 upper-case hexadecimal characters; nothing when the
// text is not valid UTF-8.
std::optional<std::string> sha1Hash(const std::string& text);

// Font-size fitting: the largest whole size of the named font at which the text, on one line, still fits
// the rectangle (only its width and height count). An unknown font name gives 0 (logged).
// Sizes 7 to 127; within the width and height, each less 10 points. 6 when even size 7 does not fit.
int fontSizeToFitRect(const std::string& text, const appkit::NSRect& rect, const std::string& fontName);
// Sizes 7 to 127 within the width less marginX; the height and marginY are not looked at.
int fontSizeToFitRect(const std::string& text, const appkit::NSRect& rect, const std::string& fontName,
                      float marginX, float marginY);
// The same search as a dictionary: "FontSize" (integer), and "SizeWidth" and "SizeHeight" (single
// precision), the size measured at the last size tried. None for an unknown font name (logged).
std::optional<foundation::Value::Dictionary> fontSizeToFitRectData(const std::string& text,
                                                                   const appkit::NSRect& rect,
                                                                   const std::string& fontName, float marginX,
                                                                   float marginY);
// The size of the text on one line in the font and nothing else; zero without a font.
appkit::NSSize sizeWithFont(const std::string& text, const std::shared_ptr<appkit::NSFont>& font);

namespace detail {

// The font-size search every fitting member runs: the text is measured in the named font at the sizes
// first, first + 1 … last, each measure handed to `measuredAt` when given, up to the first size whose
// measure `fits` refuses. The size found is that size less one, or `last` when every size fits; the
// measure is the one taken last. None, logged, for a font name no font has.
struct FontFit {
    double fontSize;
    appkit::NSSize measured;
};
std::optional<FontFit> fontFit(const std::string& text, const std::string& fontName, double first,
                               double last, const std::function<bool(appkit::NSSize)>& fits,
                               const std::function<void(double, appkit::NSSize)>& measuredAt = {});

}  // namespace detail
// Ranges in UTF-16 units around the first occurrence of the handle: from 0 to its start, from 0 to its
// end, and from its end to the text's end. None when the handle does not occur or is empty.
std::optional<foundation::NSRange> rangeFromZeroToHandle(const std::string& text, const std::string& handle);
std::optional<foundation::NSRange> rangeFromZeroToHandleEnd(const std::string& text,
                                                            const std::string& handle);
std::optional<foundation::NSRange> rangeFromHandleEndToEnd(const std::string& text,
                                                           const std::string& handle);
// Every space (U+0020) removed; tabs and other white space stay.
std::string stringByRemovingSpaces(const std::string& text);
// The date that the whole text gives strictly under the pattern, in the user's locale, calendar and
// time zone (kq::date(text, withFormat)); nothing when it does not match.
std::optional<double> dateWithDateFormat(const std::string& text, const std::string& format);

}  // namespace kq
