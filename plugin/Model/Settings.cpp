/*
 * Gives access to the module's defaults domain and derives the active composition's item from the
 * path stored there. Both are looked up again at each call, so a changed path shows at the next
 * read.
 */
#include "Model/Settings.h"

#include <mutex>

#include "Model/SettingsKeys.h"
#include "foundation/NSBundle.h"
#include "foundation/NSURL.h"

Settings& Settings::shared() {
    static std::once_flag once;
    static Settings* instance = nullptr;
    // The instance is never deleted, so it stays usable while other static objects are destroyed
    // at exit.
    std::call_once(once, [] { instance = new Settings(); });
    return *instance;
}

std::shared_ptr<screensaver::ScreenSaverDefaults> Settings::screenSaverDefaults() const {
    // The lookup goes by the class name that the module's entry point registers.
    auto bundle = foundation::NSBundle::bundleForClass("Settings");
    std::optional<std::string> identifier = bundle ? bundle->bundleIdentifier() : std::nullopt;
    std::shared_ptr<screensaver::ScreenSaverDefaults> defaults;
    if (identifier) defaults = screensaver::ScreenSaverDefaults::defaultsForModuleWithName(*identifier);
    if (!defaults) defaults = std::make_shared<screensaver::ScreenSaverDefaults>();
    return defaults;
}

std::optional<OrvexItem> Settings::selectedOrvexItem() const {
    auto active = screenSaverDefaults()->objectForKey(kActiveFilePath);
    const std::string* path = active.stringPtr();
    if (!path) return std::nullopt;
    // After the last file was removed the path is "": "/" names it, which no real file name can equal.
    if (path->empty()) return OrvexItem("/");
    // "/Comps/Clock.qtz" gives an item for "Clock.qtz"; the folder is dropped.
    return OrvexItem(foundation::NSURL::fileURLWithPath(*path)->lastPathComponent());
}
