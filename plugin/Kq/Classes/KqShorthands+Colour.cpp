/*
 * Turns a colour into one line of text, "hue,saturation,brightness,alpha", and reads such a text
 * back into a device colour. Both writers share one joiner and differ in how they turn a component
 * into text. The reader relies on the same order and on commas standing between parts.
 */
#include <functional>
#include <vector>

#include "Kq/Classes/KqShorthands+Colour.h"
#include "Kq/Classes/KqShorthands+Numbers.h"
#include "Kq/Classes/KqShorthands+Parsing.h"
#include "foundation/SystemLog.h"

namespace kq {

namespace {

std::string joinedComponents(const appkit::NSColor& color, const std::function<std::string(double)>& text) {
    return text(color.hueComponent()) + "," + text(color.saturationComponent()) + "," +
           text(color.brightnessComponent()) + "," + text(color.alphaComponent());
}

// The whole part as a float, C locale; 0 when it is not one.
float floatOrZero(const std::string& part) {
    return detail::floatValue(part).value_or(0);
}

}  // namespace

// Has no failing path, unlike the overload with a decimal count.
std::optional<std::string> hsbaStringValue(const appkit::NSColor& color) {
    return joinedComponents(color, [](double component) { return stringValue(component); });
}

std::optional<std::string> hsbaStringValue(const appkit::NSColor& color, std::int64_t decimals) {
    // A count the number format cannot take gives empty parts, and ",,," would read back as black.
    bool written = decimals >= 0;
    // The four calls share the flag: after one empty part the rest skip formatting and the whole
    // text is dropped, whichever operand is evaluated first.
    const auto text = joinedComponents(color, [&](double component) {
        std::string part = written ? formatLocale(component, decimals) : std::string();
        written = written && !part.empty();
        return part;
    });
    if (written) return text;
    foundation::NSLog("hsbaStringValue refuses %@ decimals: no colour text has them",
                      {std::to_string(decimals)});
    return std::nullopt;
}

std::optional<std::string> hsbaStringValueFormatted(const appkit::NSColor& color) {
    return hsbaStringValue(color, 2);
}

std::shared_ptr<appkit::NSColor> hsbaColor(const std::string& text) {
    // Starting with one empty part keeps back() valid and gives one part more than there are
    // commas, so "" yields one part and no colour.
    std::vector<std::string> parts{""};
    for (char c : text) {
        if (c == ',')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    // Just the count is checked: "0.5,x,1,1" still gives a colour, with saturation 0.
    if (parts.size() != 4) return nullptr;
    return appkit::NSColor::colorWithDeviceHue(floatOrZero(parts[0]), floatOrZero(parts[1]),
                                               floatOrZero(parts[2]), floatOrZero(parts[3]));
}

}  // namespace kq
