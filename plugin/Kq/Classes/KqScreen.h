#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "appkit/NSScreen.h"
#include "foundation/Value.h"

namespace kq {

// The screen's display number from its device description entry "NSScreenNumber", read anew at each
// call; absent when the entry is missing or is not exactly an unsigned 32-bit number.
std::optional<std::uint32_t> displayIDInt(const appkit::NSScreen& screen);

// The "NSScreenNumber" entry when it is a number; absent otherwise.
std::optional<foundation::Value> screenNumber(const appkit::NSScreen& screen);

// The text of screenNumber (decimal digits for an integer); absent when screenNumber is.
std::optional<std::string> screenNumberStringValue(const appkit::NSScreen& screen);

// The screen class's lookups: the first screen of NSScreen::screens() whose key equals the text
// exactly, or nullptr.
struct NSScreenMembers {
    // Key: the display UUID text of the screen's display number (upper-case hexadecimal).
    static std::shared_ptr<appkit::NSScreen> screenForIdentifier(const std::string& identifier);
    // Key: the display number in decimal digits, so "02" or " 2" find nothing.
    static std::shared_ptr<appkit::NSScreen> screenForDisplayID(const std::string& displayID);
    static std::shared_ptr<appkit::NSScreen> screenForNumber(const std::string& number);
};

// The display UUID text of a display number; absent when the system has none. The screen is not used.
std::optional<std::string> uuidForDisplayID(const appkit::NSScreen& screen, std::uint32_t displayID);

// The display service whose vendor, product and serial numbers are the display's, or 0. A service
// without a serial number matches only a display whose serial number is 0.
std::uint32_t getIOService(std::uint32_t displayID);

// The system's localised name of the screen from macOS 10.15 on, before it _displayName.
std::optional<std::string> displayOrLocalizedName(const appkit::NSScreen& screen);
std::optional<std::string> displayName(const appkit::NSScreen& screen);
// The display's product name from its display service; prints why when there is none.
std::optional<std::string> _displayName(const appkit::NSScreen& screen);

}  // namespace kq
