/*
 * Finds the font size at which one line of text fills a rectangle, and cuts ranges around a handle
 * inside a text. The size functions differ only in the limits they set: each hands a test to one
 * shared search, which measures the text at size after size until the test fails. The range
 * functions share one lookup and build their result from where the handle starts or ends. No state
 * is kept between calls.
 */
#include "Kq/Classes/Categories/NSString+Kq.h"
#include "Kq/Classes/KqShorthands+Conversions.h"
#include "Kq/Classes/KqShorthands+Strings.h"
#include "foundation/NSString.h"
#include "foundation/SystemLog.h"

namespace kq {

namespace {

constexpr int kFirstSize = 7;
constexpr int kLastSize = 127;

// Measures the text at growing sizes from kFirstSize to kLastSize, stopping at the first that does not
// fit. Returns the size found (the stopping size less one, or kLastSize) and the size measured last;
// none when the font is unknown.
struct Fit {
    int fontSize;
    appkit::NSSize measured;
};

// A linear search that trusts text to grow with size: once one size fails, larger ones are not
// tried. If 20 fits and 21 does not, the result is 20 with the measurement taken at 21. If 7
// already fails, the result is 6, a size never measured.
template <class Fits>
std::optional<Fit> fitSize(const std::string& text, const std::string& fontName, Fits fits) {
    appkit::NSSize measured;
    for (int size = kFirstSize; size <= kLastSize; ++size) {
        auto font = appkit::NSFont::fontWithName(fontName, size);
        if (!font) {
            foundation::NSLog("No font named \"%@\" to fit the text to", {fontName});
            return std::nullopt;
        }
        measured = sizeWithFont(text, font);
        if (!fits(measured)) return Fit{size - 1, measured};
    }
    return Fit{kLastSize, measured};
}

std::optional<Fit> fitWidth(const std::string& text, const appkit::NSRect& rect, const std::string& fontName,
                            float marginX) {
    // The limit is rounded to single precision but compared as a double, and a width equal to it
    // still fits. A margin wider than the rectangle makes it negative, so size 7 fails at once.
    const double allowedWidth = detail::singlePrecision(rect.width() - marginX);
    return fitSize(text, fontName, [&](appkit::NSSize size) { return !(size.width > allowedWidth); });
}

std::optional<foundation::NSRange> handleRange(const std::string& text, const std::string& handle) {
    const foundation::NSRange found = foundation::NSString::rangeOfString(text, handle);
    if (found.location == foundation::NSNotFound) return std::nullopt;
    return found;
}

}  // namespace

int fontSizeToFitRect(const std::string& text, const appkit::NSRect& rect, const std::string& fontName) {
    const double allowedWidth = detail::singlePrecision(rect.width() - 10);
    const double allowedHeight = detail::singlePrecision(rect.height() - 10);
    auto fit = fitSize(text, fontName, [&](appkit::NSSize size) {
        return !(size.width > allowedWidth) && !(size.height > allowedHeight);
    });
    // A completed search gives at least 6, so 0 can only mean the font was not found.
    return fit ? fit->fontSize : 0;
}

int fontSizeToFitRect(const std::string& text, const appkit::NSRect& rect, const std::string& fontName,
                      float marginX, float /*marginY*/) {
    auto fit = fitWidth(text, rect, fontName, marginX);
    return fit ? fit->fontSize : 0;
}

std::optional<foundation::Value::Dictionary> fontSizeToFitRectData(const std::string& text,
                                                                   const appkit::NSRect& rect,
                                                                   const std::string& fontName, float marginX,
                                                                   float /*marginY*/) {
    auto fit = fitWidth(text, rect, fontName, marginX);
    if (!fit) return std::nullopt;
    // Unless even 127 fits, the measurements belong to the first size that failed, one above
    // FontSize, so SizeWidth exceeds the allowed width.
    return foundation::Value::Dictionary{
        {"FontSize", fit->fontSize},
        {"SizeWidth", static_cast<double>(detail::singlePrecision(fit->measured.width))},
        {"SizeHeight", static_cast<double>(detail::singlePrecision(fit->measured.height))},
    };
}

appkit::NSSize sizeWithFont(const std::string& text, const std::shared_ptr<appkit::NSFont>& font) {
    return font ? font->sizeOfString(text) : appkit::NSZeroSize;
}

std::optional<foundation::NSRange> rangeFromZeroToHandle(const std::string& text, const std::string& handle) {
    auto found = handleRange(text, handle);
    if (!found) return std::nullopt;
    return foundation::NSMakeRange(0, found->location);
}

std::optional<foundation::NSRange> rangeFromZeroToHandleEnd(const std::string& text,
                                                            const std::string& handle) {
    auto found = handleRange(text, handle);
    if (!found) return std::nullopt;
    return foundation::NSMakeRange(0, found->end());
}

std::optional<foundation::NSRange> rangeFromHandleEndToEnd(const std::string& text,
                                                           const std::string& handle) {
    // For "abcde" and the handle "cd", the match ends at 4 and the length is 5, which gives
    // location 4 and length 1. A handle that closes the text gives a range of length 0, not an
    // empty optional.
    auto found = handleRange(text, handle);
    if (!found) return std::nullopt;
    // The length has to come from NSString, in the same UTF-16 units as the match; text.size()
    // counts bytes and would overshoot on non-ASCII text.
    return foundation::NSMakeRange(found->end(), foundation::NSString::length(text) - found->end());
}

std::string stringByRemovingSpaces(const std::string& text) {
    return removing(text, " ");
}

}  // namespace kq
