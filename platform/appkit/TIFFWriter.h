#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "appkit/NSBitmapImageRep.h"

namespace appkit {

// Encodes bitmaps as TIFF files: 8-bit RGBA with associated (premultiplied) alpha, uncompressed, so
// the bitmap's own pixels go out unchanged.
class TIFFWriter {
public:
    static std::optional<std::vector<std::uint8_t>> encode(const NSBitmapImageRep& bitmap);
};

}  // namespace appkit
