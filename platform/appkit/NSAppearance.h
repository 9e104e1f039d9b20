#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/NSObject.h"

namespace appkit {

inline constexpr const char* NSAppearanceNameAqua = "NSAppearanceNameAqua";
inline constexpr const char* NSAppearanceNameDarkAqua = "NSAppearanceNameDarkAqua";
inline constexpr const char* NSAppearanceNameVibrantLight = "NSAppearanceNameVibrantLight";
inline constexpr const char* NSAppearanceNameVibrantDark = "NSAppearanceNameVibrantDark";

// A look of the interface, light or dark. The system's appearance is the host's choice (its
// --appearance option, else the desktop's colour-scheme preference, else light); before macOS 10.14
// it is always light, as the platform had no dark appearance.
class NSAppearance : public foundation::NSObject {
public:
    // The shared appearance of a known name; nullptr for any other name.
    static std::shared_ptr<NSAppearance> appearanceNamed(const std::string& name);

    const std::string& name() const { return name_; }
    bool isDark() const;
    // The first of the names that is this appearance; else the first of its kind (light or dark);
    // else none.
    std::optional<std::string> bestMatchFromAppearancesWithNames(const std::vector<std::string>& names) const;

    // The appearance views have when none of them sets one.
    static std::shared_ptr<NSAppearance> systemAppearance();
    // The host's choice of light or dark; an unknown name is ignored.
    static void setSystemAppearanceName(const std::string& name);

    std::string description() const override { return "<NSAppearance: " + name_ + ">"; }
    explicit NSAppearance(std::string name) : name_(std::move(name)) {}

private:
    std::string name_;
};

}  // namespace appkit
