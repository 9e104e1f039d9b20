#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "foundation/NSObject.h"
#include "foundation/Value.h"

namespace foundation {

// A bundle folder: Contents/Info.plist (optional) and the resources in Contents/Resources.
class NSBundle : public NSObject {
public:
    // nullptr when the path is no folder. An unreadable Info.plist is logged and read as empty.
    static std::shared_ptr<NSBundle> bundleWithPath(const std::string& path);
    // The host's bundle; unless set, a bundle for the executable's folder whose identifier is
    // "org.orvex.saver-host" when its Info.plist names none.
    static std::shared_ptr<NSBundle> mainBundle();
    static void setMainBundle(std::shared_ptr<NSBundle> bundle);
    // The bundle a class was loaded from, as the host registered it; unknown classes give mainBundle().
    static std::shared_ptr<NSBundle> bundleForClass(const std::string& className);
    static void registerBundleForClass(const std::string& className, std::shared_ptr<NSBundle> bundle);
    // The main bundle, then every other bundle registered for a class (each once).
    static std::vector<std::shared_ptr<NSBundle>> allBundles();

    const std::string& bundlePath() const { return bundlePath_; }
    std::string resourcePath() const;                     // <bundle>/Contents/Resources
    std::optional<std::string> bundleIdentifier() const;  // CFBundleIdentifier
    Value objectForInfoDictionaryKey(const std::string& key) const;
    Value infoDictionary() const;  // a dictionary, empty without Info.plist
    // <resourcePath>/<name>.<type> (no dot when type is empty), when that file exists.
    std::optional<std::string> pathForResource(const std::string& name, const std::string& type) const;

    // The translation of a key in the string table <tableName>.strings ("Localizable" when empty) of
    // the user's language (ICU's default locale), else of the bundle's CFBundleDevelopmentRegion. A key
    // without an entry gives value, or the key itself when value is empty. Each table is read once per
    // bundle and language; safe from any thread.
    std::string localizedStringForKey(const std::string& key, const std::string& value,
                                      const std::string& tableName) const;

    std::string description() const override;

private:
    NSBundle(std::string path, Value info);

    std::string bundlePath_;
    Value info_;

    using StringTableEntries = std::map<std::string, std::string>;
    std::shared_ptr<const StringTableEntries> stringTable(const std::string& tableName) const;
    mutable std::mutex stringTablesMutex_;
    // By locale and table name: the entries that locale reads (empty when the bundle has no table).
    mutable std::map<std::string, std::shared_ptr<const StringTableEntries>> stringTables_;
};

}  // namespace foundation
