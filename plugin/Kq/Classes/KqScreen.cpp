#include "Kq/Classes/KqScreen.h"

#include <cmath>
#include <limits>

namespace kq {

using foundation::Value;

std::optional<std::uint32_t> displayIDInt(const appkit::NSScreen& screen) {
    const Value number = screen.deviceDescription()["NSScreenNumber"];
    constexpr double kMax = std::numeric_limits<std::uint32_t>::max();
    switch (number.kind()) {
        case Value::Kind::Bool:
        case Value::Kind::Integer: {
            const std::int64_t value = *number.integer();
            if (value < 0 || value > static_cast<std::int64_t>(kMax)) return std::nullopt;
            return static_cast<std::uint32_t>(value);
        }
        case Value::Kind::Double: {
            const double value = *number.number();
            if (!(value >= 0 && value <= kMax) || std::trunc(value) != value) return std::nullopt;
            return static_cast<std::uint32_t>(value);
        }
        default:
            return std::nullopt;
    }
}

std::optional<Value> screenNumber(const appkit::NSScreen& screen) {
    const Value number = screen.deviceDescription()["NSScreenNumber"];
    if (!number.isNumber()) return std::nullopt;
    return number;
}

std::optional<std::string> screenNumberStringValue(const appkit::NSScreen& screen) {
    auto number = screenNumber(screen);
    if (!number) return std::nullopt;
    return number->description();
}

}  // namespace kq
