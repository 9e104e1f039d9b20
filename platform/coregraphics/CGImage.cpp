/*
 * Keeps bitmaps in Cairo image surfaces and converts between their premultiplied ARGB32 words and
 * straight RGBA bytes. The creating functions make a surface, fill or draw it, wrap it in a
 * CGImage that takes its own reference, and then drop the creator's reference. A mask from
 * CGImageMaskCreate differs in format: it holds one coverage byte per pixel and serves as the
 * second argument of CGImageCreateWithMask. Direct pixel access follows a flush, and writing ends
 * with a mark-dirty call, as Cairo requires.
 */
#include "coregraphics/CGImage.h"

#include <cairo.h>

#include <cstddef>
#include <cstdint>

namespace coregraphics {

namespace {

// Adding 127 rounds to the nearest value: 200 at alpha 128 becomes 25727 / 255 = 100.
std::uint8_t premultiply(std::uint8_t channel, std::uint8_t alpha) {
    return static_cast<std::uint8_t>((channel * alpha + 127) / 255);
}

// Reverses premultiply only approximately: 100 at alpha 128 comes back as 199, not 200. Alpha 0
// has lost its colour and gives 0; a channel larger than its alpha would pass 255, hence the
// clamp.
std::uint8_t unpremultiply(std::uint32_t channel, std::uint32_t alpha) {
    if (alpha == 0) return 0;
    std::uint32_t value = (channel * 255 + alpha / 2) / alpha;
    return static_cast<std::uint8_t>(value > 255 ? 255 : value);
}

}  // namespace

CGImage::CGImage(_cairo_surface* surface) : surface_(cairo_surface_reference(surface)) {}

CGImage::~CGImage() {
    cairo_surface_destroy(surface_);
}

// The sides are tested first, which keeps the 64-bit product from overflowing. 8192 x 8192 is
// exactly the pixel limit and passes; 32767 x 32767 passes the side test but has too many pixels.
// Zero sides are accepted.
bool CGImage::isAcceptableSize(std::int64_t width, std::int64_t height) {
    return width >= 0 && height >= 0 && width <= kMaxSide && height <= kMaxSide &&
           width * height <= kMaxPixels;
}

std::shared_ptr<CGImage> CGImage::imageWithPixels(const RGBAPixels& pixels) {
    if (pixels.width < 0 || pixels.height < 0 ||
        pixels.rgba.size() != static_cast<std::size_t>(pixels.width) * pixels.height * 4) {
        return nullptr;
    }
    if (!isAcceptableSize(pixels.width, pixels.height)) return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixels.width, pixels.height);
    // Cairo reports failure through an error surface rather than a null pointer, so the status has
    // to be checked before its data is used.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_flush(surface);
    unsigned char* base = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const std::uint8_t* in = pixels.rgba.data();
    for (int y = 0; y < pixels.height; ++y) {
        // Rows are located by Cairo's stride, which may be larger than width * 4.
        auto* row = reinterpret_cast<std::uint32_t*>(base + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < pixels.width; ++x, in += 4) {
            const std::uint8_t a = in[3];
            // Opaque pixels (every JPEG, most artwork) need no premultiplying.
            if (a == 255) {
                row[x] = 0xFF000000u | (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
                continue;
            }
            row[x] = (std::uint32_t{a} << 24) | (std::uint32_t{premultiply(in[0], a)} << 16) |
                     (std::uint32_t{premultiply(in[1], a)} << 8) | premultiply(in[2], a);
        }
    }
    cairo_surface_mark_dirty(surface);
    auto image = std::make_shared<CGImage>(surface);
    // The image holds its own reference by now, so this releases only the one from creation.
    cairo_surface_destroy(surface);
    return image;
}

int CGImage::width() const {
    return cairo_image_surface_get_width(surface_);
}

int CGImage::height() const {
    return cairo_image_surface_get_height(surface_);
}

int CGImage::bytesPerRow() const {
    return cairo_image_surface_get_stride(surface_);
}

// Expects 32-bit ARGB words in the surface. Colours of partly transparent pixels carry the
// rounding of both conversions, and fully transparent pixels come out as four zeros.
RGBAPixels CGImage::rgbaPixels() const {
    RGBAPixels out;
    out.width = width();
    out.height = height();
    out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
    cairo_surface_flush(surface_);
    const unsigned char* base = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    std::uint8_t* o = out.rgba.data();
    for (int y = 0; y < out.height; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(base + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < out.width; ++x, o += 4) {
            const std::uint32_t p = row[x];
            const std::uint32_t a = p >> 24;
            // Opaque pixels (most of them) need no dividing.
            if (a == 255) {
                o[0] = static_cast<std::uint8_t>(p >> 16), o[1] = static_cast<std::uint8_t>(p >> 8);
                o[2] = static_cast<std::uint8_t>(p), o[3] = 255;
                continue;
            }
            o[0] = unpremultiply((p >> 16) & 0xff, a);
            o[1] = unpremultiply((p >> 8) & 0xff, a);
            o[2] = unpremultiply(p & 0xff, a);
            o[3] = static_cast<std::uint8_t>(a);
        }
    }
    return out;
}

std::shared_ptr<CGImage> CGImageMaskCreate(const std::shared_ptr<CGImage>& samples) {
    if (!samples) return nullptr;
    const int width = samples->width(), height = samples->height();
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(mask);
        return nullptr;
    }
    cairo_surface_flush(samples->cairoSurface());
    cairo_surface_flush(mask);
    const unsigned char* in = cairo_image_surface_get_data(samples->cairoSurface());
    unsigned char* out = cairo_image_surface_get_data(mask);
    const int inStride = samples->bytesPerRow(), outStride = cairo_image_surface_get_stride(mask);
    // Cairo gives a null data pointer when a surface has no accessible pixels; the mask then stays
    // as created, with zero coverage.
    for (int y = 0; y < height && in && out; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(in + static_cast<std::ptrdiff_t>(y) * inStride);
        unsigned char* maskRow = out + static_cast<std::ptrdiff_t>(y) * outStride;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = row[x];
            // The sample's grey level (Rec. 601 weights), inverted into coverage.
            const std::uint32_t grey =
                (((p >> 16) & 0xff) * 299 + ((p >> 8) & 0xff) * 587 + (p & 0xff) * 114 + 500) / 1000;
            // Pure red has grey level 76 and so coverage 179. Alpha is not consulted: a fully
            // transparent sample has zero colour channels, counts as black and lets the image
            // through.
            maskRow[x] = static_cast<unsigned char>(255 - grey);
        }
    }
    cairo_surface_mark_dirty(mask);
    auto image = std::make_shared<CGImage>(mask);
    cairo_surface_destroy(mask);
    return image;
}

std::shared_ptr<CGImage> CGImageCreateWithMask(const std::shared_ptr<CGImage>& image,
                                               const std::shared_ptr<CGImage>& mask) {
    // An empty mask is refused here because its sides are divisors in the scale below.
    if (!image || !mask || mask->width() <= 0 || mask->height() <= 0) return nullptr;
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image->width(), image->height());
    if (cairo_surface_status(out) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(out);
        return nullptr;
    }
    cairo_t* cr = cairo_create(out);
    cairo_set_source_surface(cr, image->cairoSurface(), 0, 0);
    // The source was set before this scale, so the image stays at its own size and only the mask
    // is stretched. A 100-pixel mask over a 200-pixel image gets a factor of 2; swapping the two
    // calls would enlarge the image as well.
    cairo_scale(cr, static_cast<double>(image->width()) / mask->width(),
                static_cast<double>(image->height()) / mask->height());
    // Image masks are sampled, never interpolated: a stretched mask keeps its hard edges.
    cairo_pattern_t* samples = cairo_pattern_create_for_surface(mask->cairoSurface());
    cairo_pattern_set_filter(samples, CAIRO_FILTER_NEAREST);
    cairo_mask(cr, samples);
    cairo_pattern_destroy(samples);
    cairo_destroy(cr);
    cairo_surface_flush(out);
    auto masked = std::make_shared<CGImage>(out);
    cairo_surface_destroy(out);
    return masked;
}

}  // namespace coregraphics
