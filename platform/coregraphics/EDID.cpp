#include "coregraphics/EDID.h"

#include <numeric>

namespace coregraphics {

namespace {

constexpr unsigned char header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
constexpr std::size_t firstDescriptor = 54, descriptorSize = 18, descriptorCount = 4;
constexpr unsigned char monitorNameTag = 0xFC;

// Descriptor text: up to 13 bytes ended by a line feed and padded with spaces. Only printable ASCII
// is taken as a name; anything else gives none.
std::optional<std::string> descriptorText(const unsigned char* text) {
    std::string name;
    for (std::size_t i = 0; i < 13 && text[i] != 0x0A; ++i) {
        if (text[i] < 0x20 || text[i] > 0x7E) return std::nullopt;
        name.push_back(static_cast<char>(text[i]));
    }
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (name.empty()) return std::nullopt;
    return name;
}

}  // namespace

std::optional<EDID> EDID::parse(const std::string& bytes, std::string* reason) {
    std::string ignored;
    if (!reason) reason = &ignored;
    if (bytes.size() < blockSize) {
        *reason = "it is shorter than one block";
        return std::nullopt;
    }
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    if (!std::equal(std::begin(header), std::end(header), b)) {
        *reason = "its header is wrong";
        return std::nullopt;
    }
    if (std::accumulate(b, b + blockSize, 0u) % 256 != 0) {
        *reason = "its checksum is wrong";
        return std::nullopt;
    }
    EDID edid;
    edid.vendorNumber = static_cast<std::uint32_t>(b[8]) << 8 | b[9];
    for (int shift : {10, 5, 0}) {
        unsigned letter = (edid.vendorNumber >> shift) & 0x1F;
        edid.vendorCode.push_back(letter >= 1 && letter <= 26 ? static_cast<char>('A' + letter - 1) : '?');
    }
    edid.productNumber = static_cast<std::uint32_t>(b[10]) | static_cast<std::uint32_t>(b[11]) << 8;
    edid.serialNumber = static_cast<std::uint32_t>(b[12]) | static_cast<std::uint32_t>(b[13]) << 8 |
                        static_cast<std::uint32_t>(b[14]) << 16 | static_cast<std::uint32_t>(b[15]) << 24;
    for (std::size_t i = 0; i < descriptorCount && !edid.monitorName; ++i) {
        const unsigned char* d = b + firstDescriptor + i * descriptorSize;
        // A display descriptor (not a timing) starts with two zero bytes; its tag is the fourth byte.
        if (d[0] == 0 && d[1] == 0 && d[3] == monitorNameTag) edid.monitorName = descriptorText(d + 5);
    }
    return edid;
}

}  // namespace coregraphics
