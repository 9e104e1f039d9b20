/*
 * Opens bundle folders and keeps the process-wide record of which bundle is the main one and which
 * belongs to each class. Opening a bundle normalises its path and reads Info.plist once; later
 * queries work from that stored dictionary. The main bundle is built on first request unless one
 * was set, and class lookups fall back to it. The registry's single mutex is not recursive, so
 * methods that need mainBundle() call it while not holding the lock.
 */
#include "foundation/NSBundle.h"

#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>

#include "foundation/InputFile.h"
#include "foundation/PropertyList.h"
#include "foundation/SystemLog.h"

namespace foundation {

namespace {

constexpr const char* hostIdentifier = "org.orvex.saver-host";
// Info.plist files are small; anything larger is not one.
constexpr std::size_t maximumInfoSize = 1 << 20;

struct BundleRegistry {
    std::mutex mutex;
    std::shared_ptr<NSBundle> main;
    std::map<std::string, std::shared_ptr<NSBundle>> byClass;
};

BundleRegistry& registry() {
    // Allocated once and not freed, so the registry stays usable while static objects are
    // destroyed at exit.
    static BundleRegistry* instance = new BundleRegistry();
    return *instance;
}

std::string normalisedFolderPath(const std::string& path) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    // Purely textual: /a/b/../c/ becomes /a/c without resolving symbolic links. The root keeps its
    // slash. allBundles() compares these texts to spot duplicates.
    std::string text = (ec ? std::filesystem::path(path) : absolute).lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// A missing file is normal and stays silent, while other failures are logged. Failures give an
// empty dictionary, not a null value, because mainBundle() dereferences the dictionary unchecked.
Value readInfoDictionary(const std::string& bundlePath) {
    std::string infoPath = bundlePath + "/Contents/Info.plist";
    std::string reason;
    int systemError = 0;
    if (auto bytes = InputFile::read(infoPath, maximumInfoSize, &reason, &systemError)) {
        if (auto tree = PropertyList::parse(*bytes, &reason)) {
            if (tree->isDictionary()) return tree->toValue();
            reason = "it is not a dictionary";
        }
    } else if (systemError == ENOENT) {
        return Value(Value::Dictionary());
    }
    NSLog("NSBundle: cannot read %@ (%@)", {infoPath, reason});
    return Value(Value::Dictionary());
}

std::string executableFolder() {
    std::error_code ec;
    // On Linux this link names the running executable; if it cannot be read, the working directory
    // stands in.
    auto executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::filesystem::current_path(ec).string();
    return executable.parent_path().string();
}

std::shared_ptr<NSBundle> defaultMainBundle() {
    auto bundle = NSBundle::bundleWithPath(executableFolder());
    if (!bundle) bundle = NSBundle::bundleWithPath("/");
    return bundle;
}

}  // namespace

NSBundle::NSBundle(std::string path, Value info) : bundlePath_(std::move(path)), info_(std::move(info)) {}

std::shared_ptr<NSBundle> NSBundle::bundleWithPath(const std::string& path) {
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_directory(path, ec)) return nullptr;
    std::string folder = normalisedFolderPath(path);
    // The constructor is private, which rules out make_shared here.
    return std::shared_ptr<NSBundle>(new NSBundle(folder, readInfoDictionary(folder)));
}

std::shared_ptr<NSBundle> NSBundle::mainBundle() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // Built under the lock, so concurrent first callers get the same bundle. The host identifier
    // is added only to a bundle built here, not to one given to setMainBundle(); setting null
    // makes the next call build the default again.
    if (!r.main) {
        r.main = defaultMainBundle();
        if (!r.main->bundleIdentifier()) {
            Value::Dictionary info = *r.main->info_.dictionary();
            info["CFBundleIdentifier"] = hostIdentifier;
            r.main->info_ = Value(std::move(info));
        }
    }
    return r.main;
}

void NSBundle::setMainBundle(std::shared_ptr<NSBundle> bundle) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.main = std::move(bundle);
}

std::shared_ptr<NSBundle> NSBundle::bundleForClass(const std::string& className) {
    {
        // This scope releases the mutex before mainBundle() locks it again; without it the
        // fallback would deadlock.
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        auto found = r.byClass.find(className);
        if (found != r.byClass.end()) return found->second;
    }
    return mainBundle();
}

void NSBundle::registerBundleForClass(const std::string& className, std::shared_ptr<NSBundle> bundle) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // Null removes the entry, so the map holds no null bundle and allBundles() can dereference
    // each one.
    if (bundle) {
        r.byClass[className] = std::move(bundle);
    } else {
        r.byClass.erase(className);
    }
}

std::vector<std::shared_ptr<NSBundle>> NSBundle::allBundles() {
    // Fetched before the lock is taken, as mainBundle() locks the same mutex.
    std::vector<std::shared_ptr<NSBundle>> bundles{mainBundle()};
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    for (const auto& [name, bundle] : r.byClass) {
        bool known = false;
        // Several classes may share a bundle, and separate objects may stand for one folder, so
        // bundles are compared by path and not by pointer.
        for (const auto& b : bundles) known = known || b->bundlePath() == bundle->bundlePath();
        if (!known) bundles.push_back(bundle);
    }
    return bundles;
}

std::string NSBundle::resourcePath() const {
    return bundlePath_ + "/Contents/Resources";
}

std::optional<std::string> NSBundle::bundleIdentifier() const {
    return info_["CFBundleIdentifier"].string();  // never localized: it names the settings
}

Value NSBundle::infoDictionary() const {
    return info_;
}

std::optional<std::string> NSBundle::pathForResource(const std::string& name, const std::string& type) const {
    if (name.empty()) return std::nullopt;
    std::string path = resourcePath() + "/" + name + (type.empty() ? "" : "." + type);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return std::nullopt;
    return path;
}

std::string NSBundle::description() const {
    return "NSBundle <" + bundlePath_ + ">";
}

}  // namespace foundation
