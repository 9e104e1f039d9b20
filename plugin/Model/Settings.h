#pragma once

#include <memory>
#include <optional>

#include "Model/OrvexItem.h"
#include "screensaver/ScreenSaverDefaults.h"

// The settings model: the screen saver's defaults domain and the active composition's item.
class Settings {
public:
    static Settings& shared();
    // The module domain of the bundle that holds this class; a plain module defaults object, which
    // names the application's one persistent domain, when that bundle has no identifier or the
    // platform gives no domain for it.
    std::shared_ptr<screensaver::ScreenSaverDefaults> screenSaverDefaults() const;
    // An item for the file name in the stored "Active File Path", made afresh at every read.
    std::optional<OrvexItem> selectedOrvexItem() const;

private:
    Settings() = default;
};
