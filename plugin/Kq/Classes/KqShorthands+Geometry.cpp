/*
 * Turns rectangles, sizes and points into text and builds uniform insets. The stringValue
 * functions use the platform's own format, while the descriptions join number texts into one
 * string and differ in how they write the decimals.
 */
#include <initializer_list>
#include <string_view>

#include "Kq/Classes/KqShorthands+Geometry.h"
#include "Kq/Classes/KqShorthands+Numbers.h"

namespace kq {

namespace {

// Minimum and maximum decimals are both one, so 2 keeps its zero. A number that cannot be
// formatted leaves an empty place in the text.
std::string oneDecimal(double value) {
    return formatCurrency(value, 1, 1).value_or("");
}

std::string concatenated(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (std::string_view part : parts) text.append(part);
    return text;
}

}  // namespace

std::string stringValue(const appkit::NSRect& rect) {
    return appkit::NSStringFromRect(rect);
}

std::string stringValue(const appkit::NSSize& size) {
    return appkit::NSStringFromSize(size);
}

std::string stringValue(const appkit::NSPoint& point) {
    return appkit::NSStringFromPoint(point);
}

std::string description(const appkit::NSRect& rect) {
    double x = rect.origin.x, y = rect.origin.y, width = rect.size.width, height = rect.size.height;
    // A negative width moves the origin to the opposite edge: x 10 with width -4 becomes x 6 with
    // width 4, the same area. The height is treated alike.
    if (width < 0) {
        x += width;
        width = -width;
    }
    if (height < 0) {
        y += height;
        height = -height;
    }
    return concatenated(
        {"(", oneDecimal(x), ", ", oneDecimal(y), " | ", oneDecimal(width), ", ", oneDecimal(height), ")"});
}

std::string description(const appkit::NSSize& size) {
    return concatenated({"{", stringValue(size.width), ",", stringValue(size.height), "}"});
}

std::string description(const appkit::NSPoint& point) {
    return concatenated({"{", oneDecimal(point.x), ",", oneDecimal(point.y), "}"});
}

std::string debugDescription(const appkit::NSPoint& point) {
    return concatenated({"{", format(point.x, 1), ", ", format(point.y, 1), "}"});
}

appkit::NSEdgeInsets edgeInsets(std::int64_t inset) {
    // The cast picks the double overload; without it this function would call itself forever.
    return edgeInsets(static_cast<double>(inset));
}

appkit::NSEdgeInsets edgeInsets(double inset) {
    return {inset, inset, inset, inset};
}

}  // namespace kq
