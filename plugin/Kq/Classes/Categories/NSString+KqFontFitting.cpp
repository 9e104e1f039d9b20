/*
 * Finds the largest font size that keeps a text within given limits, and computes ranges around a
 * handle in a text. The fitting functions differ in their limits and in what they return: each
 * gives a predicate to detail::fontFit, which measures the text through sizeWithFont at rising
 * sizes and stops at the first refusal. The range functions share handleRange and build their
 * result from the start or end of the match.
 */
#include "Kq/Classes/Categories/NSString+Kq.h"
#include "Kq/Classes/KqShorthands+Conversions.h"
#include "Kq/Classes/KqShorthands+Strings.h"
#include "foundation/NSString.h"
#include "foundation/SystemLog.h"

namespace kq {

namespace {

constexpr double kFirstSize = 7;
constexpr double kLastSize = 127;

std::optional<detail::FontFit> fitWidth(const std::string& text, const appkit::NSRect& rect,
                                        const std::string& fontName, float marginX) {
    // The margin comes off once, not once per side: a width of 200 with a marginX of 10 allows
    // 190. A text exactly as wide as the limit still fits.
    const double allowedWidth = detail::singlePrecision(rect.width() - marginX);
    return detail::fontFit(text, fontName, kFirstSize, kLastSize,
                           [&](appkit::NSSize size) { return !(size.width > allowedWidth); });
}

std::optional<foundation::NSRange> handleRange(const std::string& text, const std::string& handle) {
    const foundation::NSRange found = foundation::NSString::rangeOfString(text, handle);
    // Turning the NSNotFound marker into nullopt here keeps the range functions from calculating
    // with it as if it were a position.
    if (found.location == foundation::NSNotFound) return std::nullopt;
    return found;
}

}  // namespace

int fontSizeToFitRect(const std::string& text, const appkit::NSRect& rect, const std::string& fontName) {
    const double allowedWidth = detail::singlePrecision(rect.width() - 10);
    const double allowedHeight = detail::singlePrecision(rect.height() - 10);
    auto fit = detail::fontFit(text, fontName, kFirstSize, kLastSize, [&](appkit::NSSize size) {
        return !(size.width > allowedWidth) && !(size.height > allowedHeight);
    });
    return fit ? static_cast<int>(fit->fontSize) : 0;
}

int fontSizeToFitRect(const std::string& text, const appkit::NSRect& rect, const std::string& fontName,
                      float marginX, float /*marginY*/) {
    auto fit = fitWidth(text, rect, fontName, marginX);
    return fit ? static_cast<int>(fit->fontSize) : 0;
}

std::optional<foundation::Value::Dictionary> fontSizeToFitRectData(const std::string& text,
                                                                   const appkit::NSRect& rect,
                                                                   const std::string& fontName, float marginX,
                                                                   float /*marginY*/) {
    auto fit = fitWidth(text, rect, fontName, marginX);
    if (!fit) return std::nullopt;
    // When a size was refused, the measure belongs to that size and not to FontSize: if 20 fits
    // and 21 does not, FontSize is 20 but the width and height are those at 21. They describe the
    // same size only when 127 still fits.
    return foundation::Value::Dictionary{
        {"FontSize", static_cast<int>(fit->fontSize)},
        {"SizeWidth", static_cast<double>(detail::singlePrecision(fit->measured.width))},
        {"SizeHeight", static_cast<double>(detail::singlePrecision(fit->measured.height))},
    };
}

appkit::NSSize sizeWithFont(const std::string& text, const std::shared_ptr<appkit::NSFont>& font) {
    return font ? font->sizeOfString(text) : appkit::NSZeroSize;
}

namespace detail {

std::optional<FontFit> fontFit(const std::string& text, const std::string& fontName, double first,
                               double last, const std::function<bool(appkit::NSSize)>& fits,
                               const std::function<void(double, appkit::NSSize)>& measuredAt) {
    appkit::NSSize measured;
    for (double size = first; size <= last; size += 1) {
        auto font = appkit::NSFont::fontWithName(fontName, size);
        if (!font) {
            foundation::NSLog("No font named \"%@\" to fit the text to", {fontName});
            return std::nullopt;
        }
        measured = sizeWithFont(text, font);
        // This runs before the check, so the observer also sees the measure that is then refused.
        if (measuredAt) measuredAt(size, measured);
        // A refusal at 21 gives 20; a refusal at the first size, 7, gives 6, which was never
        // measured.
        if (!fits(measured)) return FontFit{size - 1, measured};
    }
    return FontFit{last, measured};
}

}  // namespace detail

std::optional<foundation::NSRange> rangeFromZeroToHandle(const std::string& text, const std::string& handle) {
    auto found = handleRange(text, handle);
    if (!found) return std::nullopt;
    return foundation::NSMakeRange(0, found->location);
}

std::optional<foundation::NSRange> rangeFromZeroToHandleEnd(const std::string& text,
                                                            const std::string& handle) {
    auto found = handleRange(text, handle);
    if (!found) return std::nullopt;
    // For "ab@cd" and "@" the match starts at 2 and ends at 3, so the three range functions give
    // location 0 length 2, location 0 length 3, and location 3 length 2.
    return foundation::NSMakeRange(0, found->end());
}

std::optional<foundation::NSRange> rangeFromHandleEndToEnd(const std::string& text,
                                                           const std::string& handle) {
    auto found = handleRange(text, handle);
    if (!found) return std::nullopt;
    // The length must be counted in the same units as the match; text.size() counts bytes and
    // would reach too far after non-ASCII characters. A handle at the very end gives an empty
    // range, not nullopt.
    return foundation::NSMakeRange(found->end(), foundation::NSString::length(text) - found->end());
}

std::string stringByRemovingSpaces(const std::string& text) {
    return removing(text, " ");
}

}  // namespace kq
