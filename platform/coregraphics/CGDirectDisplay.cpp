/*
 * Answers who a display is from its entry in DisplayRegistry, looked up afresh on each call. The
 * three numbers come straight from the EDID, while the UUID is a hash over those numbers and the
 * connector.
 */
#include "coregraphics/CGDirectDisplay.h"

#include <uuid/uuid.h>

#include <string>

#include "coregraphics/DisplayRegistry.h"

namespace coregraphics {

namespace {

// The namespace of display UUIDs; any fixed value keeps them stable.
constexpr uuid_t displayNamespace = {0x6f, 0x72, 0x76, 0x65, 0x78, 0x2d, 0x44, 0x69,
                                     0xa5, 0x70, 0x6c, 0x61, 0x79, 0x55, 0x49, 0x44};

// The lookup shared by the three number functions; `number` picks the field. `found` is a copy, so
// it is read without the registry's lock.
template <typename Number>
std::uint32_t edidNumber(CGDirectDisplayID display, Number number) {
    auto found = DisplayRegistry::display(display);
    return found && found->edid ? number(*found->edid) : 0;
}

}  // namespace

std::uint32_t CGDisplayVendorNumber(CGDirectDisplayID display) {
    return edidNumber(display, [](const EDID& e) { return e.vendorNumber; });
}

std::uint32_t CGDisplayModelNumber(CGDirectDisplayID display) {
    return edidNumber(display, [](const EDID& e) { return e.productNumber; });
}

std::uint32_t CGDisplaySerialNumber(CGDirectDisplayID display) {
    return edidNumber(display, [](const EDID& e) { return e.serialNumber; });
}

std::shared_ptr<foundation::NSUUID> CGDisplayCreateUUIDFromDisplayID(CGDirectDisplayID display) {
    auto found = DisplayRegistry::display(display);
    if (!found) return nullptr;
    const EDID edid = found->edid.value_or(EDID{});
    // The slashes keep neighbouring fields apart: 12 and 3 give "12/3", 1 and 23 give "1/23".
    // Without an EDID the numbers are zeros and the connector alone tells displays apart, as in
    // "0/0/0/DP-1". Changing this format changes the UUIDs.
    const std::string name = std::to_string(edid.vendorNumber) + "/" + std::to_string(edid.productNumber) +
                             "/" + std::to_string(edid.serialNumber) + "/" + found->connector;
    uuid_t raw;
    uuid_generate_sha1(raw, displayNamespace, name.data(), name.size());
    foundation::NSUUID::Bytes bytes;
    std::copy(std::begin(raw), std::end(raw), bytes.begin());
    return std::make_shared<foundation::NSUUID>(bytes);
}

}  // namespace coregraphics
