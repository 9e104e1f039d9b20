/*
 * Hands out one shared defaults object per module name, made on the first request and kept in a
 * mutex-guarded map for the life of the process.
 */
#include "screensaver/ScreenSaverDefaults.h"

#include <map>
#include <mutex>

namespace screensaver {

namespace {
struct ModuleDefaults {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<ScreenSaverDefaults>> byName;
};

ModuleDefaults& moduleDefaults() {
    // Allocated once and not deleted, so no static destructor takes the map away from code that
    // still asks for defaults while the process exits.
    static ModuleDefaults* instance = new ModuleDefaults();
    return *instance;
}
}  // namespace

ScreenSaverDefaults::ScreenSaverDefaults() : NSUserDefaults(applicationDomainName()) {}

ScreenSaverDefaults::ScreenSaverDefaults(std::string moduleName) : NSUserDefaults(std::move(moduleName)) {}

std::shared_ptr<ScreenSaverDefaults> ScreenSaverDefaults::defaultsForModuleWithName(
    const std::string& moduleName) {
    if (moduleName.empty()) return nullptr;
    auto& all = moduleDefaults();
    std::lock_guard lock(all.mutex);
    auto& defaults = all.byName[moduleName];
    // The objects only name their domain, so they stay valid across NSUserDefaults::resetForTesting.
    if (!defaults) defaults = std::shared_ptr<ScreenSaverDefaults>(new ScreenSaverDefaults(moduleName));
    return defaults;
}

}  // namespace screensaver
