#include "coregraphics/CGImage.h"

#include <cairo.h>

#include <cstddef>
#include <cstdint>

namespace coregraphics {

CGImage::CGImage(_cairo_surface* surface) : surface_(cairo_surface_reference(surface)) {}

CGImage::~CGImage() {
    cairo_surface_destroy(surface_);
}

bool CGImage::isAcceptableSize(std::int64_t width, std::int64_t height) {
    return width >= 0 && height >= 0 && width <= kMaxSide && height <= kMaxSide &&
           width * height <= kMaxPixels;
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
    for (int y = 0; y < height && in && out; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(in + static_cast<std::ptrdiff_t>(y) * inStride);
        unsigned char* maskRow = out + static_cast<std::ptrdiff_t>(y) * outStride;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = row[x];
            // The sample's grey level (Rec. 601 weights), inverted into coverage.
            const std::uint32_t grey =
                (((p >> 16) & 0xff) * 299 + ((p >> 8) & 0xff) * 587 + (p & 0xff) * 114 + 500) / 1000;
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
    if (!image || !mask || mask->width() <= 0 || mask->height() <= 0) return nullptr;
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image->width(), image->height());
    if (cairo_surface_status(out) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(out);
        return nullptr;
    }
    cairo_t* cr = cairo_create(out);
    cairo_set_source_surface(cr, image->cairoSurface(), 0, 0);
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
