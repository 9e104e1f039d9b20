#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "foundation/NSBundle.h"

// The version and identity of the bundle that holds the code, read from its information dictionary
// through the bundle's information lookup. For InfoKit that bundle is the plug-in's.
class InfoKit {
public:
    enum class InfoKey { bundleVersion, bundleShortVersionString, bundleIdentifier, humanReadableCopyright };
    static std::string rawValue(InfoKey key);

    // Texts read as themselves; any other value, or none, as the empty text.
    static std::string bundleShortVersionString();
    static std::string bundleVersion();
    static std::string appVersion();
    static std::string appBuild();
    // "<short version> (<version>)", "1.4 (27)".
    static std::string bundleCompositeVersion();
    // The version read as a decimal integer; -1 when it is empty or no integer.
    static std::int64_t bundleVersionInt();
    static std::optional<std::string> bundleID();
    static std::optional<std::string> infoHumanReadableCopyright();
    static std::shared_ptr<foundation::NSBundle> bundleForClass();

    // The process's main bundle: for a plug-in, the host's.
    std::shared_ptr<foundation::NSBundle> bundleMain() const;

private:
    static std::optional<std::string> text(InfoKey key);
};
