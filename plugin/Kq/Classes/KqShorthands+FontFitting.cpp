#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Kq/Classes/Categories/NSString+Kq.h"
#include "Kq/Classes/KqShorthands+FontFitting.h"
#include "foundation/StandardOutput.h"

namespace kq {

namespace {

constexpr double kFirstSize = 4.0;
constexpr double kLastSize = 128.0;

// A measure truncated toward zero as an integer text; values no integer holds print as the nearest
// one that does, so a hostile box cannot trip an undefined conversion.
std::string truncatedText(double value) {
    // Tested first because clamp would let not-a-number through to the cast. The limits of 9.0e18
    // lie just inside the 64-bit range.
    if (std::isnan(value)) return "0";
    const double clamped = std::clamp(std::trunc(value), -9.0e18, 9.0e18);
    return std::to_string(static_cast<long long>(clamped));
}

}  // namespace

double fontSizeToFit(const std::string& text, const appkit::NSSize& box, const std::string& fontName,
                     bool debug) {
    const double allowedWidth = box.width - 10.0;
    const double allowedHeight = box.height;
    auto printMeasure = [&](double size, appkit::NSSize measured) {
        char sizeText[32];
        std::snprintf(sizeText, sizeof sizeText, "%.1f", size);
        foundation::StandardOutput::writeLine(std::string(sizeText) + " " + truncatedText(measured.width) +
                                              " " + truncatedText(measured.height) + " - " +
                                              truncatedText(allowedWidth) + " " +
                                              truncatedText(allowedHeight));
    };
    auto fit = detail::fontFit(
        text, fontName, kFirstSize, kLastSize,
        [&](appkit::NSSize measured) {
            return !(measured.width > allowedWidth || measured.height > allowedHeight);
        },
        debug ? std::function<void(double, appkit::NSSize)>(printMeasure) : nullptr);
    return fit ? fit->fontSize : 0;
}

}  // namespace kq
