#include "Kq/Classes/InfoKit.h"

#include "Kq/Classes/KqShorthands+Parsing.h"

std::string InfoKit::rawValue(InfoKey key) {
    switch (key) {
        case InfoKey::bundleVersion:
            return "CFBundleVersion";
        case InfoKey::bundleShortVersionString:
            return "CFBundleShortVersionString";
        case InfoKey::bundleIdentifier:
            return "CFBundleIdentifier";
        case InfoKey::humanReadableCopyright:
            return "NSHumanReadableCopyright";
    }
    // Reached only by a value outside the enum; with no default label, the compiler can warn about
    // a new key without a case.
    return "";
}

std::shared_ptr<foundation::NSBundle> InfoKit::bundleForClass() {
    return foundation::NSBundle::bundleForClass("InfoKit");
}

std::optional<std::string> InfoKit::text(InfoKey key) {
    auto bundle = bundleForClass();
    if (!bundle) return std::nullopt;
    return bundle->objectForInfoDictionaryKey(rawValue(key)).string();
}

std::string InfoKit::bundleShortVersionString() {
    return text(InfoKey::bundleShortVersionString).value_or("");
}

std::string InfoKit::bundleVersion() {
    return text(InfoKey::bundleVersion).value_or("");
}

std::string InfoKit::appVersion() {
    return bundleShortVersionString();
}

std::string InfoKit::appBuild() {
    return bundleVersion();
}

std::string InfoKit::bundleCompositeVersion() {
    // With neither value present this gives " ()", not an empty text.
    return bundleShortVersionString() + " (" + bundleVersion() + ")";
}

std::int64_t InfoKit::bundleVersionInt() {
    // Version "27" gives 27, but a dotted one such as "1.4.2" is no integer and gives -1.
    return kq::intValue(bundleVersion()).value_or(-1);
}

std::optional<std::string> InfoKit::bundleID() {
    return text(InfoKey::bundleIdentifier);
}

std::optional<std::string> InfoKit::infoHumanReadableCopyright() {
    return text(InfoKey::humanReadableCopyright);
}

std::shared_ptr<foundation::NSBundle> InfoKit::bundleMain() const {
    return foundation::NSBundle::mainBundle();
}
