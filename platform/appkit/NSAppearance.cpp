/*
 * Keeps one shared object per known appearance name and reduces the system's choice to a single
 * atomic light-or-dark flag. Lookups by name return those shared objects, and the system
 * appearance is worked out from the flag and the OS version on each call.
 */
#include "appkit/NSAppearance.h"

#include <atomic>
#include <map>

#include "foundation/NSProcessInfo.h"

namespace appkit {

namespace {

const std::map<std::string, std::shared_ptr<NSAppearance>>& knownAppearances() {
    static const auto* known = new std::map<std::string, std::shared_ptr<NSAppearance>>{
        {NSAppearanceNameAqua, std::make_shared<NSAppearance>(NSAppearanceNameAqua)},
        {NSAppearanceNameDarkAqua, std::make_shared<NSAppearance>(NSAppearanceNameDarkAqua)},
        {NSAppearanceNameVibrantLight, std::make_shared<NSAppearance>(NSAppearanceNameVibrantLight)},
        {NSAppearanceNameVibrantDark, std::make_shared<NSAppearance>(NSAppearanceNameVibrantDark)},
    };
    return *known;
}

std::atomic<bool> systemIsDark{false};

bool isDarkName(const std::string& name) {
    return name == NSAppearanceNameDarkAqua || name == NSAppearanceNameVibrantDark;
}

}  // namespace

std::shared_ptr<NSAppearance> NSAppearance::appearanceNamed(const std::string& name) {
    auto found = knownAppearances().find(name);
    return found == knownAppearances().end() ? nullptr : found->second;
}

bool NSAppearance::isDark() const {
    return isDarkName(name_);
}

std::optional<std::string> NSAppearance::bestMatchFromAppearancesWithNames(
    const std::vector<std::string>& names) const {
    for (const auto& name : names) {
        if (name == name_) return name;
    }
    // Unknown names are skipped first, since isDarkName() would count them as light. For a vibrant
    // dark appearance, the names {Aqua, DarkAqua} give DarkAqua.
    for (const auto& name : names) {
        if (appearanceNamed(name) && isDarkName(name) == isDark()) return name;
    }
    return std::nullopt;
}

std::shared_ptr<NSAppearance> NSAppearance::systemAppearance() {
    const bool dark = systemIsDark.load() &&
                      foundation::NSProcessInfo::processInfo().isOperatingSystemAtLeastVersion({10, 14, 0});
    return appearanceNamed(dark ? NSAppearanceNameDarkAqua : NSAppearanceNameAqua);
}

void NSAppearance::setSystemAppearanceName(const std::string& name) {
    // Only the darkness is kept, so setting the vibrant dark name makes systemAppearance() return
    // DarkAqua.
    if (auto appearance = appearanceNamed(name)) systemIsDark = appearance->isDark();
}

}  // namespace appkit
