#pragma once

#include <memory>
#include <string>

#include "appkit/NSImage.h"

namespace kq {

// Machine-readable code images of a text, rendered when drawn (one Core Image representation).
// QR codes carry the text in ISO Latin-1, bar codes (Code 128) in ASCII.

// The QR code enlarged by `scale` in both directions, edges kept sharp; nullptr when the text is not
// Latin-1 or the code cannot be made.
std::shared_ptr<appkit::NSImage> qrCode(const std::string& text, float scale);
// The QR code at one point per module, quiet zone included; an empty image of zero size when there
// is none.
std::shared_ptr<appkit::NSImage> qrCodes(const std::string& text);
// The Code 128 bar code; nullptr for the empty text, a text that is not ASCII, or no code.
std::shared_ptr<appkit::NSImage> barcode(const std::string& text);

}  // namespace kq
