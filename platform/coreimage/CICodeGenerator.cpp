/*
 * Turns message bytes into a white bitmap with dark modules painted black: single pixels for QR,
 * full-height columns for bar codes. Both generators check their arguments, let an encoder lay out
 * the symbol, then add margins and paint. A refused argument or failed encoding returns nothing
 * before a bitmap is allocated.
 */
#include "coreimage/CICodeGenerator.h"

#include <qrencode.h>

#include <algorithm>
#include <memory>

#include "coreimage/Code128Symbol.h"

namespace coreimage {

namespace {

// A QR symbol's margin, in modules.
constexpr int kQuietZone = 4;

coregraphics::RGBAPixels whitePixels(int width, int height) {
    // 255 in every byte makes alpha opaque too; the cast makes the product size_t, not int.
    coregraphics::RGBAPixels out{
        width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4, 255)};
    return out;
}

// Leaves alpha alone and checks no bounds, so callers must keep x and y inside.
void setBlack(coregraphics::RGBAPixels& pixels, int x, int y) {
    std::uint8_t* p = &pixels.rgba[(static_cast<std::size_t>(y) * pixels.width + x) * 4];
    p[0] = p[1] = p[2] = 0;
}

struct QRFree {
    void operator()(QRcode* code) const { QRcode_free(code); }
};

}  // namespace

std::optional<coregraphics::RGBAPixels> CICodeGenerator::qrCode(const std::vector<std::uint8_t>& message,
                                                                char correctionLevel) {
    QRecLevel level;
    switch (correctionLevel) {
        case 'L':
            level = QR_ECLEVEL_L;
            break;
        case 'M':
            level = QR_ECLEVEL_M;
            break;
        case 'Q':
            level = QR_ECLEVEL_Q;
            break;
        case 'H':
            level = QR_ECLEVEL_H;
            break;
        default:
            return std::nullopt;
    }
    if (message.empty() || message.size() > 7089) return std::nullopt;
    // Version 0 lets libqrencode pick the smallest version that fits; failure gives null.
    std::unique_ptr<QRcode, QRFree> code(
        QRcode_encodeData(static_cast<int>(message.size()), message.data(), 0, level));
    if (!code || code->width <= 0) return std::nullopt;
    const int modules = code->width, side = modules + 2 * kQuietZone;
    auto pixels = whitePixels(side, side);
    for (int y = 0; y < modules; ++y) {
        for (int x = 0; x < modules; ++x) {
            // Only the low bit holds the module's colour; the other bits are flags.
            if (code->data[y * modules + x] & 1) setBlack(pixels, x + kQuietZone, y + kQuietZone);
        }
    }
    return pixels;
}

std::optional<coregraphics::RGBAPixels> CICodeGenerator::code128(const std::vector<std::uint8_t>& message,
                                                                 int height, int quietSpace) {
    if (height < 1 || height > 4096 || quietSpace < 0 || quietSpace > 1000) return std::nullopt;
    const auto symbol = Code128Symbol::encode(message);
    if (!symbol) return std::nullopt;
    const int width = symbol->moduleCount() + 2 * quietSpace;
    if (!coregraphics::CGImage::isAcceptableSize(width, height)) return std::nullopt;
    auto pixels = whitePixels(width, height);
    int x = quietSpace;
    bool bar = true;
    // Widths alternate bar and space, bar first: from x = 10, widths 2, 1, 2 blacken columns 10,
    // 11, 13 and 14. Painting a bar already advances x, so only spaces need the skip below.
    for (int modules : symbol->moduleWidths()) {
        for (int end = x + modules; bar && x < end; ++x) {
            for (int y = 0; y < height; ++y) setBlack(pixels, x, y);
        }
        if (!bar) x += modules;
        bar = !bar;
    }
    return pixels;
}

}  // namespace coreimage
