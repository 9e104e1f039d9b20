#pragma once

#include <optional>
#include <string>

// The desktop's light-or-dark preference, for the interface's look when --appearance is not given:
// a dark GTK theme named in $GTK_THEME ("Adwaita:dark"), else GNOME's colour-scheme setting
// (org.gnome.desktop.interface color-scheme, read with gsettings). None when the desktop publishes
// neither.
class DesktopAppearance {
public:
    // "NSAppearanceNameDarkAqua" or "NSAppearanceNameAqua"; none without a preference.
    static std::optional<std::string> preferredAppearanceName();

    // The readings of the two sources: true for dark, false for light, none for no preference.
    static std::optional<bool> darkFromGtkTheme(const char* value);
    static std::optional<bool> darkFromColorScheme(const std::string& gsettingsOutput);

    // The appearance name for --appearance's light or dark, else the desktop's preference, else light.
    static std::string appearanceName(const std::optional<std::string>& option);
};
