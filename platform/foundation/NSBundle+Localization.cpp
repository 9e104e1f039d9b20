/*
 * Finds translated strings for a bundle and uses them for both ordinary keys and Info.plist keys.
 * Both lookups go through stringTable(), which tries the .lproj folders of the default locale,
 * then those of the development region, and caches the outcome under the bundle's mutex. Cached
 * tables are not changed afterwards, so callers search them without the lock.
 */
#include <unicode/locid.h>

#include <filesystem>

#include "foundation/NSBundle.h"
#include "foundation/StringsTable.h"
#include "foundation/SystemLog.h"

namespace foundation {

namespace {

// The .lproj folder names a locale may be found under, most specific first.
std::vector<std::string> localizationNames(const icu::Locale& locale) {
    std::string language = locale.getLanguage(), script = locale.getScript(), country = locale.getCountry();
    // For zh_Hans_CN the order is zh-Hans-CN, zh-Hans, zh-CN, zh_CN, zh; for plain fr it is just
    // fr.
    std::vector<std::string> names;
    if (language.empty()) return names;
    if (!script.empty() && !country.empty()) names.push_back(language + "-" + script + "-" + country);
    if (!script.empty()) names.push_back(language + "-" + script);
    if (!country.empty()) {
        names.push_back(language + "-" + country);
        names.push_back(language + "_" + country);
    }
    names.push_back(language);
    return names;
}

}  // namespace

std::shared_ptr<const NSBundle::StringTableEntries> NSBundle::stringTable(
    const std::string& tableName) const {
    const icu::Locale& locale = icu::Locale::getDefault();
    std::string cacheKey = std::string(locale.getName()) + "/" + tableName;
    // Held through the file read, so two threads asking for the same table cannot both load it.
    // The locale is part of the key, so a changed default locale gets tables of its own.
    std::lock_guard lock(stringTablesMutex_);
    if (auto cached = stringTables_.find(cacheKey); cached != stringTables_.end()) return cached->second;

    std::vector<std::string> names = localizationNames(locale);
    // The raw entry: the localized lookup of information keys reads these very tables.
    if (auto region = info_["CFBundleDevelopmentRegion"].string(); region && !region->empty()) {
        // The region is tried as written first, since a folder may carry that exact name, then in
        // its locale forms.
        names.push_back(*region);
        for (const auto& name : localizationNames(icu::Locale(region->c_str()))) names.push_back(name);
    }
    auto entries = std::make_shared<StringTableEntries>();
    for (const auto& name : names) {
        // A name is a folder name only; none may lead out of the resources.
        if (name.find('/') != std::string::npos || name == "." || name == "..") continue;
        std::string path = resourcePath() + "/" + name + ".lproj/" + tableName + ".strings";
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) continue;
        std::string reason;
        if (auto read = StringsTable::read(path, &reason)) {
            *entries = std::move(*read);
        } else {
            NSLog("NSBundle: cannot read %@ (%@)", {path, reason});
        }
        // The first existing file ends the search even when it could not be read; the empty result
        // is cached, so the failure is logged once per key.
        break;
    }
    stringTables_[cacheKey] = entries;
    return entries;
}

std::string NSBundle::localizedStringForKey(const std::string& key, const std::string& value,
                                            const std::string& tableName) const {
    auto table = stringTable(tableName.empty() ? "Localizable" : tableName);
    if (auto found = table->find(key); found != table->end()) return found->second;
    return value.empty() ? key : value;
}

Value NSBundle::objectForInfoDictionaryKey(const std::string& key) const {
    auto localized = stringTable("InfoPlist");
    // A translated entry wins over the raw Info.plist value and is always a string.
    if (auto found = localized->find(key); found != localized->end()) return Value(found->second);
    return info_[key];
}

}  // namespace foundation
