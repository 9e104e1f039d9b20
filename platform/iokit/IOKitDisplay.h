#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/Value.h"

namespace iokit {

// The display services of the registry (coregraphics/DisplayRegistry), one per display, reached
// through handles as IOKit's are: every handle that a call returns must be released.
using io_object_t = std::uint32_t;
using io_service_t = io_object_t;
using io_iterator_t = io_object_t;
using kern_return_t = int;
using mach_port_t = std::uint32_t;

constexpr kern_return_t KERN_SUCCESS = 0;
constexpr kern_return_t kIOReturnBadArgument = -536870206;
constexpr mach_port_t kIOMasterPortDefault = 0;
constexpr std::uint32_t kIODisplayOnlyPreferredName = 0x200;

// A matching dictionary for services of a class ("IODisplayConnect" is the only one known).
foundation::Value IOServiceMatching(const std::string& className);
// An iterator over the matching services, in the registry's order.
kern_return_t IOServiceGetMatchingServices(mach_port_t port, const foundation::Value& matching,
                                           io_iterator_t* iterator);
// The next service (a new handle), or 0 at the end.
io_service_t IOIteratorNext(io_iterator_t iterator);
kern_return_t IOObjectRelease(io_object_t object);

// The service's display information: "DisplayVendorID", "DisplayProductID", "DisplaySerialNumber"
// (left out when the monitor gives none) and "DisplayProductName" (locale to name), from its EDID;
// an empty dictionary for a display without one; none for a handle that is no display service.
std::optional<foundation::Value> IODisplayCreateInfoDictionary(io_service_t service, std::uint32_t options);

}  // namespace iokit
