/*
 * Turns message bytes into black-on-white RGBA pixels, using libqrencode for QR codes and zint for
 * Code 128. Both functions check their arguments, let the library build the symbol, check what
 * came back, then paint its dark parts onto a white image. Refused arguments and library failures
 * both give nullopt.
 */
#include "coreimage/CICodeGenerator.h"

#include <qrencode.h>
#include <zint.h>

#include <algorithm>
#include <memory>

namespace coreimage {

namespace {

// A QR symbol's margin, in modules.
constexpr int kQuietZone = 4;

// The 255 also fills alpha, so the image is opaque; setBlack leaves that byte alone.
appkit::RGBAPixels whitePixels(int width, int height) {
    appkit::RGBAPixels out{width, height,
                           std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4, 255)};
    return out;
}

// The coordinates are not checked, so callers must stay inside the image. In one 29 pixels wide,
// (4, 4) starts at byte (4 * 29 + 4) * 4 = 480.
void setBlack(appkit::RGBAPixels& pixels, int x, int y) {
    std::uint8_t* p = &pixels.rgba[(static_cast<std::size_t>(y) * pixels.width + x) * 4];
    p[0] = p[1] = p[2] = 0;
}

// Lets every return path free the symbol with the library's own function.
struct QRFree {
    void operator()(QRcode* code) const { QRcode_free(code); }
};

struct ZintFree {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

}  // namespace

std::optional<appkit::RGBAPixels> CICodeGenerator::qrCode(const std::vector<std::uint8_t>& message,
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
    // Version 0 lets the library pick the smallest symbol that fits. The size limit above does not
    // promise a fit: a message too long for the chosen level yields null here.
    std::unique_ptr<QRcode, QRFree> code(
        QRcode_encodeData(static_cast<int>(message.size()), message.data(), 0, level));
    if (!code || code->width <= 0) return std::nullopt;
    // The margin counts on both sides: 21 modules give a side of 29 pixels.
    const int modules = code->width, side = modules + 2 * kQuietZone;
    auto pixels = whitePixels(side, side);
    for (int y = 0; y < modules; ++y) {
        for (int x = 0; x < modules; ++x) {
            // Only the lowest bit tells dark from light; the others describe the module's role.
            if (code->data[y * modules + x] & 1) setBlack(pixels, x + kQuietZone, y + kQuietZone);
        }
    }
    return pixels;
}

std::optional<appkit::RGBAPixels> CICodeGenerator::code128(const std::vector<std::uint8_t>& message,
                                                           int height, int quietSpace) {
    if (message.empty() || message.size() > 256 || height < 1 || height > 4096 || quietSpace < 0 ||
        quietSpace > 1000) {
        return std::nullopt;
    }
    std::unique_ptr<zint_symbol, ZintFree> symbol(ZBarcode_Create());
    if (!symbol) return std::nullopt;
    symbol->symbology = BARCODE_CODE128;
    // Takes the message as raw bytes rather than as UTF-8 text.
    symbol->input_mode = DATA_MODE;
    symbol->show_hrt = 0;
    symbol->height = static_cast<float>(height);
    // Half the default scale: one pixel per module.
    symbol->scale = 0.5f;
    symbol->whitespace_width = quietSpace;
    // Results below ZINT_ERROR are warnings, and the symbol is still drawn.
    if (ZBarcode_Encode_and_Buffer(symbol.get(), message.data(), static_cast<int>(message.size()), 0) >=
        ZINT_ERROR) {
        return std::nullopt;
    }
    const int width = symbol->bitmap_width, rows = symbol->bitmap_height;
    if (!symbol->bitmap || width <= 0 || rows <= 0 ||
        !appkit::NSBitmapImageRep::isAcceptableSize(width, rows)) {
        return std::nullopt;
    }
    auto pixels = whitePixels(width, rows);
    const unsigned char* rgb = symbol->bitmap;
    for (int y = 0; y < rows; ++y) {
        // The bitmap has three bytes per pixel and no row padding, so rgb runs on from one row to
        // the next.
        for (int x = 0; x < width; ++x, rgb += 3) {
            // The first channel decides: 127 becomes black, 128 stays white.
            if (rgb[0] < 128) setBlack(pixels, x, y);
        }
    }
    return pixels;
}

}  // namespace coreimage
