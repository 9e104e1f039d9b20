/*
 * Reads the bundle's version text and packs its first three dotted components into one integer.
 * Minor and patch are held to one decimal digit so that neither spills into the next place, which
 * makes "2.9" and "2.10" equal. Further components are ignored.
 */
#include "Kq/Classes/BuildKit.h"

#include <algorithm>
#include <vector>

#include "Kq/Classes/KqShorthands+Parsing.h"
#include "foundation/NSBundle.h"

std::string BuildKit::appVersion() const {
    auto bundle = foundation::NSBundle::bundleForClass("BuildKit");
    if (!bundle) return "";
    return bundle->infoDictionary()["CFBundleShortVersionString"].string().value_or("");
}

std::int64_t BuildKit::appVersionInteger() const {
    return versionInteger(appVersion());
}

std::int64_t BuildKit::normalizeVersionFirstComponent(const std::string& component) {
    return std::max<std::int64_t>(kq::intValue(component).value_or(0), 0);
}

std::int64_t BuildKit::normalizeVersionSubcomponent(const std::string& component) {
    return std::min<std::int64_t>(normalizeVersionFirstComponent(component), 9);
}

std::int64_t BuildKit::versionInteger(const std::string& fromVersion) {
    // Starts with one empty part, so parts[0] exists even for empty text. "1..3" splits into "1",
    // "" and "3" and gives 103.
    std::vector<std::string> parts{""};
    for (char c : fromVersion) {
        if (c == '.') {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    std::int64_t result;
    // Without a dot, text that is no integer gives -1; with one, such a component counts as 0.
    if (parts.size() == 1) {
        auto single = kq::intValue(parts[0]);
        if (!single || __builtin_mul_overflow(*single, 100, &result)) return -1;
        return result;
    }
    const std::int64_t minor = normalizeVersionSubcomponent(parts[1]);
    const std::int64_t patch = parts.size() > 2 ? normalizeVersionSubcomponent(parts[2]) : 0;
    if (__builtin_mul_overflow(normalizeVersionFirstComponent(parts[0]), 100, &result) ||
        __builtin_add_overflow(result, minor * 10 + patch, &result)) {
        return -1;
    }
    return result;
}
