#pragma once

#include <cstdint>
#include <memory>

#include "foundation/NSUUID.h"

namespace coregraphics {

using CGDirectDisplayID = std::uint32_t;

// The numbers of a display's EDID; 0 for a display that is not registered or has no EDID.
std::uint32_t CGDisplayVendorNumber(CGDirectDisplayID display);
std::uint32_t CGDisplayModelNumber(CGDirectDisplayID display);
std::uint32_t CGDisplaySerialNumber(CGDirectDisplayID display);

// The display's stable UUID: a name-based (SHA-1) UUID over its vendor, product and serial numbers
// and its connector, so it survives restarts and two identical monitors differ. nullptr for a display
// that is not registered.
std::shared_ptr<foundation::NSUUID> CGDisplayCreateUUIDFromDisplayID(CGDirectDisplayID display);

}  // namespace coregraphics
