/*
 * Copies a rectangle of the root window into a new ARGB32 Cairo surface and hands it out as a
 * CGImage. open() connects, picks the primary monitor once and returns a closure that converts
 * each requested rectangle and passes it to readRoot(). That clips it to the root window, fetches
 * the remaining part and fills the surface through Cairo, or through Channel when the pixel layout
 * differs. The closure shares ownership of the connection and the mutex, so both last as long as a
 * copy of it does.
 */
#include "X11ScreenCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "X11ScreenList.h"
#include "appkit/NSBitmapImageRep.h"

namespace {

// Counts the zero bits below the lowest set one: 0xFF00 gives 8. A zero mask gives 0, since the
// loop tests it first.
int shiftOf(unsigned long mask) {
    int shift = 0;
    while (mask && !(mask & 1)) mask >>= 1, ++shift;
    return shift;
}

// One colour channel of an image's pixels, scaled to 8 bits.
class Channel {
public:
    explicit Channel(unsigned long mask) : mask_(mask), shift_(shiftOf(mask)), top_(mask >> shift_) {}

    std::uint32_t operator()(unsigned long pixel) const {
        // An empty mask leaves top_ at 0, which must not reach the division below.
        if (!mask_) return 0;
        // top_ is the channel's largest value, so full intensity maps to 255: with mask 0xF800,
        // top_ is 31 and a channel value of 16 becomes 16 * 255 / 31 = 131.
        return static_cast<std::uint32_t>(((pixel & mask_) >> shift_) * 255 / top_);
    }

private:
    unsigned long mask_;
    int shift_;
    // Computed from shift_, so it must stay declared after it.
    unsigned long top_;
};

// 32-bit pixels with 8-bit red, green and blue in this machine's byte order, rows as Cairo wants them.
bool isNativeRGB24(const XImage& image) {
    const int native = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? LSBFirst : MSBFirst;
    return image.bits_per_pixel == 32 && image.byte_order == native && image.red_mask == 0xFF0000 &&
           image.green_mask == 0xFF00 && image.blue_mask == 0xFF &&
           image.bytes_per_line == cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, image.width);
}

}  // namespace

std::shared_ptr<coregraphics::CGImage> X11ScreenCapture::readRoot(X11Connection& connection, int x, int y,
                                                                  int width, int height) {
    Display* display = connection.display();
    if (!appkit::NSBitmapImageRep::isAcceptableSize(width, height) || width <= 0 || height <= 0)
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    const int screen = connection.screen();
    const int rootWidth = DisplayWidth(display, screen), rootHeight = DisplayHeight(display, screen);
    // Clips to the root window: x = -10 with width 100 gives x0 = 0 and x1 = 90, and the first
    // column read lands at x0 - x = 10 in the surface.
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + width, rootWidth), y1 = std::min(y + height, rootHeight);
    bool ok = true;
    // A rectangle wholly outside the root skips the read and still succeeds, with a fully
    // transparent image.
    if (x1 > x0 && y1 > y0) {
        XImage* image = nullptr;
        ok = connection.succeeds([&] {
            image = XGetImage(display, connection.rootWindow(), x0, y0, static_cast<unsigned>(x1 - x0),
                              static_cast<unsigned>(y1 - y0), AllPlanes, ZPixmap);
        });
        ok = ok && image;
        if (ok && isNativeRGB24(*image)) {
            // The server's rows are Cairo's RGB24 already: Cairo copies them in, opaque.
            cairo_surface_t* rows = cairo_image_surface_create_for_data(
                reinterpret_cast<unsigned char*>(image->data), CAIRO_FORMAT_RGB24, x1 - x0, y1 - y0,
                image->bytes_per_line);
            cairo_t* cr = cairo_create(surface);
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_set_source_surface(cr, rows, x0 - x, y0 - y);
            cairo_rectangle(cr, x0 - x, y0 - y, x1 - x0, y1 - y0);
            cairo_fill(cr);
            cairo_destroy(cr);
            cairo_surface_destroy(rows);
        } else if (ok) {
            // Cairo requires a flush before its pixels are touched directly, and mark_dirty
            // afterwards.
            cairo_surface_flush(surface);
            unsigned char* base = cairo_image_surface_get_data(surface);
            const int stride = cairo_image_surface_get_stride(surface);
            const Channel red(image->red_mask), green(image->green_mask), blue(image->blue_mask);
            for (int row = 0; row < y1 - y0; ++row) {
                auto* out = reinterpret_cast<std::uint32_t*>(
                    base + static_cast<std::ptrdiff_t>(row + y0 - y) * stride);
                for (int column = 0; column < x1 - x0; ++column) {
                    // XGetPixel takes care of the image's byte order and pixel size, so only the
                    // channel masks matter here.
                    const unsigned long p = XGetPixel(image, column, row);
                    out[column + x0 - x] = 0xFF000000u | red(p) << 16 | green(p) << 8 | blue(p);
                }
            }
            cairo_surface_mark_dirty(surface);
        }
        // Freed only now because the rows surface borrows image->data.
        if (image) XDestroyImage(image);
    }
    auto result = ok ? std::make_shared<coregraphics::CGImage>(surface) : nullptr;
    cairo_surface_destroy(surface);
    return result;
}

coregraphics::CGWindowCaptureService X11ScreenCapture::open(const std::string& display, std::string& error) {
    std::shared_ptr<X11Connection> connection = X11Connection::open(display, error);
    if (!connection) return {};
    auto monitors = X11ScreenList::monitors(*connection);
    const X11Monitor primary = monitors.empty() ? X11Monitor{} : monitors.front();
    auto mutex = std::make_shared<std::mutex>();
    return [connection, primary, mutex](appkit::NSRect rect) -> std::shared_ptr<coregraphics::CGImage> {
        // Screen points, origin bottom left of the primary monitor, to root pixels, origin top left.
        const double left = rect.minX() + primary.x;
        // Flips the vertical axis: with the primary at y = 0 and 1080 high, a rectangle from 100
        // to 300 starts at row 780.
        const double top = primary.y + primary.height - rect.maxY();
        // Negating the whole test also refuses NaN, which fails every comparison. The upper bounds
        // keep x + width in readRoot() far below int overflow.
        if (!(std::abs(left) < 1e6 && std::abs(top) < 1e6 && rect.width() < 1e6 && rect.height() < 1e6))
            return nullptr;
        // Copies of the closure share this mutex, so their reads of the connection take turns.
        std::lock_guard lock(*mutex);
        return readRoot(*connection, static_cast<int>(left), static_cast<int>(top),
                        static_cast<int>(rect.width()), static_cast<int>(rect.height()));
    };
}
