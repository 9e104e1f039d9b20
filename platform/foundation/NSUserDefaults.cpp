/*
 * Turns defaults reads and writes into calls on a DefaultsDomain, which holds the values. A
 * persistent NSUserDefaults keeps just its domain's name and finds the domain in a process-wide
 * registry on each access, so objects with the same name see the same values; an in-memory one
 * owns its domain outright. Setters funnel through setObject, which checks the value and key,
 * changes the domain and then, for a named domain, arms the write at process end. The registry's
 * mutex guards its two maps, not the work done on a domain afterwards.
 */
#include "foundation/NSUserDefaults.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

#include "foundation/DefaultsDomain.h"
#include "foundation/NSBundle.h"
#include "foundation/NSStringEncoding.h"
#include "foundation/PropertyList.h"
#include "foundation/SystemLog.h"
#include "foundation/TerminationHook.h"

namespace foundation {

namespace {

constexpr const char* hostIdentifier = "org.orvex.saver-host";

// Every named domain of the process. Leaked on purpose: defaults may be used during exit.
struct DomainRegistry {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<DefaultsDomain>> domains;
    std::map<std::string, std::shared_ptr<NSUserDefaults>> standardDefaults;
};

DomainRegistry& registry() {
    static DomainRegistry* instance = new DomainRegistry();
    return *instance;
}

// Every change not yet written reaches the file when the process ends.
void writeEveryPendingDomain() {
    // The pointers are copied under the lock and the writing happens after it is released, so
    // other threads can look up domains meanwhile, and the copies keep each domain alive even if
    // resetForTesting empties the map.
    std::vector<std::shared_ptr<DefaultsDomain>> domains;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        for (const auto& [name, domain] : r.domains) domains.push_back(domain);
    }
    for (const auto& domain : domains) domain->writePendingChanges();
}

bool caseInsensitiveEqual(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    // Both texts must end together: "ye" against "yes" stops at i = 2 with 's' left over, so it is
    // not equal.
    return i == a.size() && !b[i];
}

// As the platform reads a text as a flag: "YES"/"true" in any case, otherwise its integer value.
bool textAsBool(const std::string& text) {
    if (caseInsensitiveEqual(text, "yes") || caseInsensitiveEqual(text, "true")) return true;
    // Base 10 parsing stops at the first non-digit: "12abc" gives 12 and is true, while "on" and
    // "0x1" give 0 and are false.
    return std::strtol(text.c_str(), nullptr, 10) != 0;
}

}  // namespace

std::string NSUserDefaults::applicationDomainName() {
    if (auto bundle = NSBundle::mainBundle()) {
        if (auto identifier = bundle->bundleIdentifier(); identifier && !identifier->empty())
            return *identifier;
    }
    return hostIdentifier;
}

std::shared_ptr<NSUserDefaults> NSUserDefaults::standardUserDefaults() {
    std::string name = applicationDomainName();
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // Keyed by name, so a main bundle identifier that changes later yields a different object
    // rather than the earlier one.
    auto& defaults = r.standardDefaults[name];
    if (!defaults) defaults = std::shared_ptr<NSUserDefaults>(new NSUserDefaults(name));
    return defaults;
}

NSUserDefaults::NSUserDefaults() : ownDomain_(std::make_shared<DefaultsDomain>(std::nullopt)) {}

NSUserDefaults::NSUserDefaults(std::string domainName) : domainName_(std::move(domainName)) {}

// Relies on the constructors setting exactly one of ownDomain_ and domainName_; without an own
// domain the name is dereferenced unchecked. Lookup and creation share one lock, so two threads
// asking first for a name get the same domain.
std::shared_ptr<DefaultsDomain> NSUserDefaults::domain() const {
    if (ownDomain_) return ownDomain_;
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto& domain = r.domains[*domainName_];
    if (!domain) domain = std::make_shared<DefaultsDomain>(*domainName_);
    return domain;
}

Value NSUserDefaults::objectForKey(const std::string& key) const {
    return domain()->object(key);
}

bool NSUserDefaults::boolForKey(const std::string& key) const {
    Value value = objectForKey(key);
    if (auto number = value.number()) return *number != 0;
    if (const auto* text = value.stringPtr()) return textAsBool(*text);
    return false;
}

std::optional<std::string> NSUserDefaults::stringForKey(const std::string& key) const {
    Value value = objectForKey(key);
    if (value.isString() || value.isNumber()) return value.description();
    return std::nullopt;
}

void NSUserDefaults::setObject(const Value& value, const std::string& key) {
    // Nil means removal, so it skips the property list check; the key checks below still apply to
    // it.
    if (!value.isNil()) {
        if (auto problem = PropertyList::problemWithValue(value)) {
            NSLog("NSUserDefaults: not storing the value for key %@: %@", {key, *problem});
            return;
        }
    }
    if (key.find('\0') != std::string::npos) {
        NSLog("NSUserDefaults: not storing a key that holds a NUL character");
        return;
    }
    if (!isValidUTF8(key)) {
        NSLog("NSUserDefaults: not storing a key that is not valid UTF-8");
        return;
    }
    domain()->setObject(value, key);
    if (domainName_) TerminationHook::arm(writeEveryPendingDomain);
}

void NSUserDefaults::setBool(bool value, const std::string& key) {
    setObject(Value(value), key);
}

void NSUserDefaults::removeObjectForKey(const std::string& key) {
    setObject(Value(), key);
}

bool NSUserDefaults::synchronize() {
    return domain()->synchronize();
}

void NSUserDefaults::writePendingChanges() {
    writeEveryPendingDomain();
}

std::optional<std::string> NSUserDefaults::domainName() const {
    return domainName_;
}

void NSUserDefaults::resetForTesting() {
    std::map<std::string, std::shared_ptr<DefaultsDomain>> dropped;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        // Only the domains go. The objects in standardDefaults stay usable, because their next
        // access finds no entry for the name and creates a new domain.
        dropped.swap(r.domains);
    }
    // Their scheduled writes may still hold them; those find nothing to write.
    for (const auto& [name, domain] : dropped) domain->discard();
}

}  // namespace foundation
