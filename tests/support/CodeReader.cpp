/*
 * Turns RGBA pixels into an enlarged 8-bit grey image on white and returns the symbols zbar finds
 * there.
 */
#include "CodeReader.h"

#include <zbar.h>

namespace orvex::test {

using namespace zbar;

std::vector<ReadCode> readCodes(const appkit::NSImage::Pixels& pixels, int magnify) {
    const int width = pixels.width * magnify, height = pixels.height * magnify;
    std::vector<unsigned char> grey(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Integer division repeats each source pixel in a square: with magnify 3, columns 3 to
            // 5 all read source column 1.
            const std::uint8_t* p =
                &pixels.rgba[(static_cast<std::size_t>(y / magnify) * pixels.width + x / magnify) * 4];
            // Transparent counts as white paper.
            const int a = p[3];
            // The weights add up to 1000, so white stays exactly 255.
            const int luma = (p[0] * 299 + p[1] * 587 + p[2] * 114) / 1000;
            grey[static_cast<std::size_t>(y) * width + x] =
                static_cast<unsigned char>((luma * a + 255 * (255 - a)) / 255);
        }
    }
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    // ZBAR_NONE makes the setting apply to all symbol types.
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 1);
    zbar_image_t* image = zbar_image_create();
    zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image, static_cast<unsigned>(width), static_cast<unsigned>(height));
    // With no cleanup handler zbar does not free the buffer; grey owns it and must outlive the
    // image.
    zbar_image_set_data(image, grey.data(), grey.size(), nullptr);
    std::vector<ReadCode> codes;
    if (zbar_scan_image(scanner, image) > 0) {
        for (const zbar_symbol_t* s = zbar_image_first_symbol(image); s; s = zbar_symbol_next(s)) {
            // The explicit length keeps text that contains zero bytes whole.
            codes.push_back({zbar_get_symbol_name(zbar_symbol_get_type(s)),
                             std::string(zbar_symbol_get_data(s), zbar_symbol_get_data_length(s))});
        }
    }
    zbar_image_destroy(image);
    zbar_image_scanner_destroy(scanner);
    return codes;
}

}  // namespace orvex::test
