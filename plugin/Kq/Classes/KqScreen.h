#pragma once

#include <cstdint>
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

}  // namespace kq
