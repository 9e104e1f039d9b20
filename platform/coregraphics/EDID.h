#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace coregraphics {

// What a monitor says of itself in the base block of its EDID (the RandR output property "EDID").
struct EDID {
    std::uint32_t vendorNumber = 0;          // the manufacturer's three-letter code as its 16-bit number
    std::uint32_t productNumber = 0;         // little-endian product code
    std::uint32_t serialNumber = 0;          // little-endian serial number; 0 when the monitor gives none
    std::string vendorCode;                  // the three letters, such as "DEL"
    std::optional<std::string> monitorName;  // the monitor-name descriptor, when it has one

    static constexpr std::size_t blockSize = 128;

    // The monitor's data; nullopt with a reason for bytes that are not an EDID base block (short,
    // without the fixed header or with a wrong checksum). Extension blocks after it are not read.
    static std::optional<EDID> parse(const std::string& bytes, std::string* reason);
};

}  // namespace coregraphics
