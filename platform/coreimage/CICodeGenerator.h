#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "coregraphics/CGImage.h"

namespace coreimage {

// Machine-readable codes as opaque black-on-white bitmaps of one pixel per module, quiet zone
// included: QR codes by libqrencode, Code 128 bar codes by Code128Symbol.
class CICodeGenerator {
public:
    // Byte mode, error correction "L", "M", "Q" or "H"; none for no bytes, an unknown level or a
    // message too long for any QR version.
    static std::optional<coregraphics::RGBAPixels> qrCode(const std::vector<std::uint8_t>& message,
                                                          char correctionLevel);
    // Bars `height` pixels high with `quietSpace` empty modules on either side; none for no bytes, bytes
    // outside ASCII or a symbol wider than a bitmap may be.
    static std::optional<coregraphics::RGBAPixels> code128(const std::vector<std::uint8_t>& message,
                                                           int height, int quietSpace);
};

}  // namespace coreimage
