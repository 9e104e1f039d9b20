/*
 * Identifies screens and finds their names. displayIDInt reads the display number from a screen's
 * device description, and the rest builds on it: the lookups compare a text with a key derived
 * from that number, and _displayName uses it to find the matching IOKit service and read the
 * product name from its information dictionary. Service handles are released by hand, and the one
 * getIOService returns belongs to its caller.
 */
#include "Kq/Classes/KqScreen.h"

#include <cmath>
#include <limits>

#include "coregraphics/CGDirectDisplay.h"
#include "foundation/NSLocale.h"
#include "foundation/NSProcessInfo.h"
#include "foundation/StandardOutput.h"
#include "iokit/IOKitDisplay.h"

namespace kq {

using foundation::Value;

std::optional<std::uint32_t> displayIDInt(const appkit::NSScreen& screen) {
    const Value number = screen.deviceDescription()["NSScreenNumber"];
    constexpr double kMax = std::numeric_limits<std::uint32_t>::max();
    switch (number.kind()) {
        case Value::Kind::Bool:
        // The range is checked on the 64-bit value before narrowing; otherwise 4294967296 would
        // wrap to 0 and name another display.
        case Value::Kind::Integer: {
            const std::int64_t value = *number.integer();
            if (value < 0 || value > static_cast<std::int64_t>(kMax)) return std::nullopt;
            return static_cast<std::uint32_t>(value);
        }
        case Value::Kind::Double: {
            const double value = *number.number();
            // Written as a negated range so that NaN is refused as well. A whole double such as
            // 2.0 passes, while 2.5 fails the trunc test.
            if (!(value >= 0 && value <= kMax) || std::trunc(value) != value) return std::nullopt;
            return static_cast<std::uint32_t>(value);
        }
        default:
            return std::nullopt;
    }
}

// Looser than displayIDInt: a number such as 2.5 is returned here although it cannot be a display
// number.
std::optional<Value> screenNumber(const appkit::NSScreen& screen) {
    const Value number = screen.deviceDescription()["NSScreenNumber"];
    if (!number.isNumber()) return std::nullopt;
    return number;
}

std::optional<std::string> screenNumberStringValue(const appkit::NSScreen& screen) {
    auto number = screenNumber(screen);
    if (!number) return std::nullopt;
    return number->description();
}

namespace {

// key receives the screen and its number and returns the text to compare, or none. Screens without
// a number or a key are skipped instead of ending the search, and when several match, the first in
// screen order wins.
template <typename Key>
std::shared_ptr<appkit::NSScreen> firstScreenWithKey(const std::string& wanted, Key key) {
    for (const auto& screen : appkit::NSScreen::screens()) {
        auto number = displayIDInt(*screen);
        if (!number) continue;
        auto text = key(*screen, *number);
        if (text && *text == wanted) return screen;
    }
    return nullptr;
}

std::shared_ptr<appkit::NSScreen> screenWithDisplayNumberText(const std::string& text) {
    return firstScreenWithKey(text, [](const appkit::NSScreen&, std::uint32_t number) {
        return std::optional<std::string>(std::to_string(number));
    });
}

// An unsigned 32-bit entry of a display information dictionary.
std::optional<std::uint32_t> displayNumberEntry(const Value& info, const char* key) {
    const Value& entry = info[key];
    // Stricter than displayIDInt: a boolean or a double counts as absent here.
    if (entry.kind() != Value::Kind::Integer) return std::nullopt;
    const std::int64_t value = *entry.integer();
    if (value < 0 || value > static_cast<std::int64_t>(std::numeric_limits<std::uint32_t>::max()))
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// Vendor and product must be present and equal, while a missing serial counts as 0. Two identical
// monitors that both report serial 0 therefore cannot be told apart. The service is only read and
// stays the caller's to release.
bool serviceMatchesDisplay(iokit::io_service_t service, std::uint32_t displayID) {
    auto info = iokit::IODisplayCreateInfoDictionary(service, iokit::kIODisplayOnlyPreferredName);
    if (!info || !info->dictionary() || info->dictionary()->empty()) return false;
    auto vendor = displayNumberEntry(*info, "DisplayVendorID");
    auto product = displayNumberEntry(*info, "DisplayProductID");
    const std::uint32_t serial = displayNumberEntry(*info, "DisplaySerialNumber").value_or(0);
    return vendor && *vendor == coregraphics::CGDisplayVendorNumber(displayID) && product &&
           *product == coregraphics::CGDisplayModelNumber(displayID) &&
           serial == coregraphics::CGDisplaySerialNumber(displayID);
}

void printLine(const std::string& line) {
    foundation::StandardOutput::writeLine(line);
}

// The name for the user's locale, else for en_US, else under the smallest key: the same on every run.
std::optional<std::string> chosenName(const Value::Dictionary& names) {
    for (const std::string& key :
         {foundation::NSLocale::currentLocale()->localeIdentifier(), std::string("en_US")}) {
        auto found = names.find(key);
        if (found != names.end()) return found->second.string();
    }
    // Needs a non-empty dictionary: begin() could not be dereferenced otherwise. _displayName
    // returns before the call when there are no names.
    return names.begin()->second.string();
}

}  // namespace

std::shared_ptr<appkit::NSScreen> NSScreenMembers::screenForIdentifier(const std::string& identifier) {
    return firstScreenWithKey(identifier, [](const appkit::NSScreen& screen, std::uint32_t number) {
        return uuidForDisplayID(screen, number);
    });
}

std::shared_ptr<appkit::NSScreen> NSScreenMembers::screenForDisplayID(const std::string& displayID) {
    return screenWithDisplayNumberText(displayID);
}

std::shared_ptr<appkit::NSScreen> NSScreenMembers::screenForNumber(const std::string& number) {
    return screenWithDisplayNumberText(number);
}

std::optional<std::string> uuidForDisplayID(const appkit::NSScreen&, std::uint32_t displayID) {
    auto uuid = coregraphics::CGDisplayCreateUUIDFromDisplayID(displayID);
    if (!uuid) return std::nullopt;
    std::string text = uuid->UUIDString();
    // An empty text counts as no UUID, so screenForIdentifier with an empty identifier matches
    // nothing.
    if (text.empty()) return std::nullopt;
    return text;
}

// Walks the display connections until one matches. A non-zero result is a reference the caller
// must release, as _displayName does; 0 stands for both a failed query and no match.
std::uint32_t getIOService(std::uint32_t displayID) {
    iokit::io_iterator_t iterator = 0;
    if (iokit::IOServiceGetMatchingServices(iokit::kIOMasterPortDefault,
                                            iokit::IOServiceMatching("IODisplayConnect"),
                                            &iterator) != iokit::KERN_SUCCESS ||
        iterator == 0)
        return 0;
    std::uint32_t result = 0;
    while (iokit::io_service_t service = iokit::IOIteratorNext(iterator)) {
        if (serviceMatchesDisplay(service, displayID)) {
            // Leaving the loop here skips the release below, which keeps the returned service
            // alive.
            result = service;
            break;
        }
        // IOIteratorNext hands over a reference for each service, so those that do not match are
        // released at once.
        iokit::IOObjectRelease(service);
    }
    // Reached with or without a match. Releasing the iterator does not release the service kept in
    // result.
    iokit::IOObjectRelease(iterator);
    return result;
}

std::optional<std::string> _displayName(const appkit::NSScreen& screen) {
    auto displayID = displayIDInt(screen);
    if (!displayID) {
        printLine("Could not get CGDirectDisplayID from NSScreen.");
        return std::nullopt;
    }
    const std::uint32_t service = getIOService(*displayID);
    if (service == 0) {
        printLine("Could not get valid io_service_t.");
        return std::nullopt;
    }
    auto info = iokit::IODisplayCreateInfoDictionary(service, iokit::kIODisplayOnlyPreferredName);
    // Released before the dictionary is checked, so that the early returns below cannot leak the
    // service.
    iokit::IOObjectRelease(service);
    if (!info || !info->dictionary()) {
        printLine("IODisplayCreateInfoDictionary could not convert or cast to [String: AnyObject]");
        return std::nullopt;
    }
    const Value::Dictionary* names = (*info)["DisplayProductName"].dictionary();
    if (!names || names->empty()) return std::nullopt;
    // A single name that is not a string rejects the whole dictionary, even if the wanted locale
    // has a proper one.
    for (const auto& [key, name] : *names) {
        if (!name.isString()) return std::nullopt;
    }
    return chosenName(*names);
}

std::optional<std::string> displayName(const appkit::NSScreen& screen) {
    return _displayName(screen);
}

std::optional<std::string> displayOrLocalizedName(const appkit::NSScreen& screen) {
    // localizedName exists only from macOS 10.15 on, so the version must be tested at run time
    // before the call.
    if (foundation::NSProcessInfo::processInfo().isOperatingSystemAtLeastVersion({10, 15, 0}))
        return screen.localizedName();
    return _displayName(screen);
}

}  // namespace kq
