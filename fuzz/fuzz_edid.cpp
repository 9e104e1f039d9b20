// Feeds bytes to the EDID reader as a monitor's "EDID" output property: no input may crash it, and a
// name it reads is printable ASCII of at most 13 characters.
#include <cstdint>
#include <string>

#include "coregraphics/EDID.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string reason;
    auto edid = coregraphics::EDID::parse(std::string(reinterpret_cast<const char*>(data), size), &reason);
    if (!edid) {
        if (reason.empty()) __builtin_trap();
        return 0;
    }
    if (edid->vendorNumber > 0xFFFF || edid->productNumber > 0xFFFF || edid->vendorCode.size() != 3)
        __builtin_trap();
    if (edid->monitorName) {
        if (edid->monitorName->empty() || edid->monitorName->size() > 13) __builtin_trap();
        for (char c : *edid->monitorName) {
            if (c < 0x20 || c > 0x7E) __builtin_trap();
        }
    }
    return 0;
}
