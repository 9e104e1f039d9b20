#include <charconv>

#include "Kq/Classes/KqShorthands+SystemInfo.h"

namespace kq {

std::optional<OSNames> OSNamesFromRawValue(std::int64_t rawValue) {
    if (rawValue < 0 || rawValue > static_cast<std::int64_t>(OSNames::catalina)) return std::nullopt;
    return static_cast<OSNames>(rawValue);
}

std::int64_t rawValue(OSNames name) {
    return static_cast<std::int64_t>(name);
}

std::string getFullVersion(const foundation::NSOperatingSystemVersion& version,
                           const std::string& separator) {
    return std::to_string(version.majorVersion) + separator + std::to_string(version.minorVersion) +
           separator + std::to_string(version.patchVersion);
}

std::string fullVersion(const foundation::NSOperatingSystemVersion& version) {
    return getFullVersion(version, ".");
}

namespace detail {

std::optional<std::int64_t> decimalInteger(std::string_view text) {
    // from_chars takes a "-" but no "+": skip a leading "+" unless a sign follows it.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace detail

}  // namespace kq
