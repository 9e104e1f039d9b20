/*
 * Recognises encoded image data by its leading bytes and turns it into straight-alpha RGBA rows,
 * top to bottom, or into a CGImage. The format decoders share a pattern: read the dimensions, ask
 * ImageDecodeLimits whether they are acceptable, and only then allocate and fill the output. JPEGs
 * that are not CMYK can take a shortcut straight into a Cairo surface, with the general path as
 * fallback. GIF and TIFF read through a MemorySource cursor. Failure comes back as an empty
 * result, and a size refused as too large is also recorded in the limits.
 */
#include "coregraphics/ImageDecoder.h"

// clang-format off
#include <cstdio>   // jpeglib.h needs FILE
#include <cairo.h>
#include <csetjmp>
// clang-format on
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace coregraphics {

// Only a positive size that is too large sets refusedSize; zero or negative sides just return
// false. Callers can thus tell an oversized image from a damaged one. An earlier refusal is not
// cleared by a later success.
bool ImageDecodeLimits::accepts(std::int64_t width, std::int64_t height) {
    if (width <= 0 || height <= 0) return false;
    if (width <= maxSide && height <= maxSide && CGImage::isAcceptableSize(width, height)) return true;
    refusedSize = Size{width, height};
    return false;
}

namespace {

// The length is passed in because a signature may contain a zero byte, as the TIFF ones do.
// Checking the size first keeps memcmp inside the data.
bool hasPrefix(const std::uint8_t* data, std::size_t size, const char* prefix, std::size_t length,
               std::size_t offset = 0) {
    return size >= offset + length && std::memcmp(data + offset, prefix, length) == 0;
}

using Limits = ImageDecodeLimits;

// Zeroed pixels are transparent black, which the GIF reader relies on for places no frame pixel
// covers. Callers check the size against the limits beforehand.
RGBAPixels blankPixels(int width, int height) {
    RGBAPixels out;
    out.width = width;
    out.height = height;
    out.rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
    return out;
}

// --- JPEG: libjpeg reports fatal errors through error_exit, which must not return.

struct JpegErrorManager {
    // Must stay the first member: libjpeg hands back a pointer to it, and jpegErrorExit casts that
    // pointer to the whole struct.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Control resumes at the decoder's setjmp, which then returns 1. Destructors of the frames in
// between are not run, so nothing there may own memory.
[[noreturn]] void jpegErrorExit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}

// Replaces libjpeg's default, which would print warnings to standard error.
void jpegOutputMessage(j_common_ptr) {}

// Works on values where 255 means no ink, so data that is not already inverted is complemented
// first. Each colour is then scaled by black: 200 with k at 128 gives 200 * 128 / 255 = 100. The
// fourth byte held k and becomes opaque alpha, so the conversion needs no second buffer but must
// not run twice.
void convertCMYK(RGBAPixels& pixels, bool inverted) {
    for (std::size_t i = 0; i + 3 < pixels.rgba.size(); i += 4) {
        unsigned c = pixels.rgba[i], m = pixels.rgba[i + 1], y = pixels.rgba[i + 2], k = pixels.rgba[i + 3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        pixels.rgba[i] = static_cast<std::uint8_t>(c * k / 255);
        pixels.rgba[i + 1] = static_cast<std::uint8_t>(m * k / 255);
        pixels.rgba[i + 2] = static_cast<std::uint8_t>(y * k / 255);
        pixels.rgba[i + 3] = 255;
    }
}

// Kept apart from its caller so that nothing the caller owns lives in the frame longjmp returns to.
bool decodeJPEGInto(const std::uint8_t* data, std::size_t size, Limits& limits, RGBAPixels& out) {
    jpeg_decompress_struct info;
    JpegErrorManager errors;
    // The error handlers go in before the decompressor is created, because the libjpeg calls that
    // follow can already fail.
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegErrorExit;
    errors.manager.output_message = jpegOutputMessage;
    // Returns 0 when first called and non-zero after an error further down. The partly filled
    // output belongs to the caller, which discards it on false.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK ||
        !limits.accepts(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // libjpeg turns YCCK into CMYK but not into RGB, so both end in convertCMYK. Either output
    // space has four bytes per pixel, which lets one buffer and one row size serve both.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    // Checked again with the output dimensions, since these size the buffer; a component count
    // other than 4 would not match the row length below.
    if (info.output_components != 4 || !limits.accepts(info.output_width, info.output_height)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    out = blankPixels(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
    const std::size_t rowBytes = static_cast<std::size_t>(out.width) * 4;
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out.rgba.data() + info.output_scanline * rowBytes;
        // Breaking out does not count as success: jpeg_finish_decompress raises an error when rows
        // are missing, which leads to the setjmp branch.
        if (jpeg_read_scanlines(&info, &row, 1) != 1) break;
    }
    // An Adobe marker is taken to mean that the inks are stored inverted.
    if (cmyk) convertCMYK(out, info.saw_Adobe_marker);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// Drops one reference, so a CGImage made from the surface keeps it alive after the Surface is
// gone.
struct SurfaceRelease {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceRelease>;

// A surface whose pixels are left as the allocator gives them, for a writer that sets every one;
// none when the size is refused.
Surface surfaceForWriting(int width, int height) {
    if (!CGImage::isAcceptableSize(width, height)) return nullptr;
    // Clearing megabytes that the writer overwrites at once costs as much as a tenth of a JPEG decode.
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    // Cairo returns -1 for a width it can't lay out.
    if (stride < 0) return nullptr;
    // At least one byte is requested because malloc(0) may return null, which would look like a
    // failure.
    auto* data = static_cast<unsigned char*>(
        std::malloc(std::max<std::size_t>(1, static_cast<std::size_t>(stride) * height)));
    if (!data) return nullptr;
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, width, height, stride);
    // Cairo identifies user data by the address of this key, not by its content, so it has to be
    // static.
    static const cairo_user_data_key_t kOwnedData{};
    // Cairo does not own a buffer passed to it. Attaching the buffer as user data with std::free
    // ties its lifetime to the surface's last reference; if that fails, nothing is attached and
    // the buffer is freed by hand, after the surface.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(surface, &kOwnedData, data, std::free) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        std::free(data);
        return nullptr;
    }
    return Surface(surface);
}

// A colour JPEG decoded as BGRA straight into an opaque Cairo bitmap: the byte order of its
// native-endian ARGB32 on little-endian machines, and opaque pixels need no premultiplying.
std::shared_ptr<CGImage> decodeColourJPEGIntoImage(const std::uint8_t* data, std::size_t size,
                                                   Limits& limits) {
    // On other byte orders BGRA bytes would not form ARGB32 words, so decodeImage falls through to
    // the general decoder.
    if constexpr (std::endian::native != std::endian::little) return nullptr;
    jpeg_decompress_struct info;
    JpegErrorManager errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegErrorExit;
    errors.manager.output_message = jpegOutputMessage;
    // Set before setjmp and only read after it: the surface is owned outside the jump frame.
    static thread_local Surface surface;
    surface.reset();
    // After a jump, locals changed since setjmp are unreliable, but the thread-local surface is
    // not in this frame and can still be released. Each thread has its own, so parallel decodes
    // don't collide.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        surface.reset();
        return nullptr;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    // CMYK data returns nullptr without setting refusedSize, which tells decodeImage to retry with
    // the decoder that converts inks.
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK ||
        !limits.accepts(info.image_width, info.image_height) || info.jpeg_color_space == JCS_CMYK ||
        info.jpeg_color_space == JCS_YCCK) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    // This output space also fills the alpha byte with 255, so the rows are complete Cairo pixels
    // as written.
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    // Every pixel is written below; an incomplete image is dropped.
    surface = surfaceForWriting(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
    if (info.output_components != 4 || !surface) {
        jpeg_destroy_decompress(&info);
        surface.reset();
        return nullptr;
    }
    cairo_surface_flush(surface.get());
    unsigned char* base = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    bool complete = true;
    while (info.output_scanline < info.output_height) {
        // Cairo's stride separates the rows, and libjpeg advances output_scanline with each row it
        // delivers.
        JSAMPROW row = base + static_cast<std::ptrdiff_t>(info.output_scanline) * stride;
        if (jpeg_read_scanlines(&info, &row, 1) != 1) {
            complete = false;
            break;
        }
    }
    cairo_surface_mark_dirty(surface.get());
    // Finishing with rows still missing would raise a libjpeg error, so an incomplete decode is
    // only destroyed.
    if (complete) jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    auto image = complete ? std::make_shared<CGImage>(surface.get()) : nullptr;
    // The image has its own reference; keeping this one would hold the pixels in memory until the
    // thread's next decode.
    surface.reset();
    return image;
}

// --- GIF: the first frame, placed on the logical screen.

struct MemorySource {
    // A read cursor over bytes it does not own, shared by the GIF and TIFF callbacks. Position
    // stays at or below size, so the subtraction in read can't wrap.
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position = 0;

    // Near the end it returns fewer bytes than asked for, and 0 at the end, which the libraries
    // treat as a short read.
    std::size_t read(void* buffer, std::size_t length) {
        std::size_t n = std::min(length, size - position);
        std::memcpy(buffer, data + position, n);
        position += n;
        return n;
    }
};

int gifRead(GifFileType* gif, GifByteType* buffer, int length) {
    if (length <= 0) return 0;
    return static_cast<int>(
        static_cast<MemorySource*>(gif->UserData)->read(buffer, static_cast<std::size_t>(length)));
}

// Lets a unique_ptr close the file on every return path; the close error is ignored because the
// pixels have been copied out by then.
struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

// Paints one frame onto a transparent canvas the size of the logical screen, or of the frame
// itself where the screen gives no size. Both sizes are checked, since the frame's sets the line
// buffer and the screen's sets the output.
bool readGifFrame(GifFileType* gif, int transparent, Limits& limits, RGBAPixels& out) {
    if (DGifGetImageDesc(gif) == GIF_ERROR) return false;
    const GifImageDesc& desc = gif->Image;
    // The frame's own colour table takes precedence over the file's shared one.
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map || !map->Colors || desc.Width <= 0 || desc.Height <= 0) return false;
    if (!limits.accepts(desc.Width, desc.Height)) return false;
    int width = gif->SWidth > 0 ? gif->SWidth : desc.Width;
    int height = gif->SHeight > 0 ? gif->SHeight : desc.Height;
    if (!limits.accepts(width, height)) return false;
    out = blankPixels(width, height);

    std::vector<GifPixelType> line(static_cast<std::size_t>(desc.Width));
    auto putRow = [&](int row) {
        // Frames may reach past the screen, so rows and columns are clipped: a frame 5 wide at
        // left 10 on a 12-wide screen paints only columns 10 and 11.
        const int y = desc.Top + row;
        if (y < 0 || y >= height) return;
        for (int x = 0; x < desc.Width; ++x) {
            const int cx = desc.Left + x;
            const int index = line[static_cast<std::size_t>(x)];
            // Skipped pixels stay transparent, including those whose index lies beyond the colour
            // table. With no transparent colour the value is -1, which matches no index.
            if (cx < 0 || cx >= width || index == transparent || index >= map->ColorCount) continue;
            std::uint8_t* p = &out.rgba[(static_cast<std::size_t>(y) * width + cx) * 4];
            p[0] = map->Colors[index].Red;
            p[1] = map->Colors[index].Green;
            p[2] = map->Colors[index].Blue;
            p[3] = 255;
        }
    };
    if (desc.Interlace) {
        // Interlaced rows arrive in four passes. For a height of 10 the order is 0, 8, then 4,
        // then 2, 6, then 1, 3, 5, 7, 9.
        static constexpr int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass) {
            for (int row = start[pass]; row < desc.Height; row += step[pass]) {
                // The line is read even when putRow will clip it, because the compressed stream
                // can only be consumed in order.
                if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR) return false;
                putRow(row);
            }
        }
    } else {
        for (int row = 0; row < desc.Height; ++row) {
            if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR) return false;
            putRow(row);
        }
    }
    return true;
}

// --- TIFF: read from memory, errors kept quiet, allocations bounded.

tmsize_t tiffRead(thandle_t handle, void* buffer, tmsize_t length) {
    if (length <= 0) return 0;
    return static_cast<tmsize_t>(
        static_cast<MemorySource*>(handle)->read(buffer, static_cast<std::size_t>(length)));
}

// The source is read-only, so a write reports that nothing was written.
tmsize_t tiffWrite(thandle_t, void*, tmsize_t) {
    return 0;
}

// Returns the requested position but clamps the cursor to the end. With 100 bytes, a seek to 150
// returns 150 and leaves the cursor at 100, so the next read gives 0 bytes. An offset that would
// overflow the sum is refused with -1.
toff_t tiffSeek(thandle_t handle, toff_t offset, int whence) {
    auto* source = static_cast<MemorySource*>(handle);
    std::uint64_t base = whence == SEEK_CUR ? source->position : whence == SEEK_END ? source->size : 0;
    if (offset > std::numeric_limits<std::uint64_t>::max() - base) return static_cast<toff_t>(-1);
    std::uint64_t target = base + offset;
    source->position = static_cast<std::size_t>(std::min<std::uint64_t>(target, source->size));
    return target;
}

// The source lives on decodeTIFF's stack, so there is nothing to release.
int tiffClose(thandle_t) {
    return 0;
}

toff_t tiffSize(thandle_t handle) {
    return static_cast<MemorySource*>(handle)->size;
}

// Declines memory mapping, so libtiff goes through the read and seek callbacks.
int tiffMap(thandle_t, void**, toff_t*) {
    return 0;
}

void tiffUnmap(thandle_t, void*, toff_t) {}

// A non-zero result tells libtiff the message was handled, which keeps its global handlers from
// printing it.
int tiffQuiet(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

// Rounds to nearest, so 64 at alpha 128 gives 16384 / 128 = 128. Alpha 0 yields 0 and avoids
// dividing by zero.
std::uint8_t unpremultiplied(std::uint32_t channel, std::uint32_t alpha) {
    if (alpha == 0) return 0;
    return static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (channel * 255 + alpha / 2) / alpha));
}

// --- BMP: uncompressed and bit-field bitmaps.

std::uint32_t le32(const std::uint8_t* p) {
    // Assembled from single bytes, so neither alignment nor the machine's byte order matters. Each
    // byte is widened first, as shifting a plain int by 24 could reach the sign bit.
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

std::uint16_t le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// Extracts one channel of a packed pixel and scales it to 0 through 255. Mask 0x03e0 gives shift 5
// and maximum 31, so pixel 0x0200 holds 16 and becomes 16 * 255 / 31 = 131.
struct BitField {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t maximum = 0;

    explicit BitField(std::uint32_t m) : mask(m) {
        if (mask == 0) return;
        shift = std::countr_zero(mask);
        int bits = std::countr_one(mask >> shift);
        // Shifting a 32-bit one by 32 is undefined, so a full mask is handled apart.
        maximum = bits >= 32 ? 0xffffffffu : (1u << bits) - 1;
    }
    std::uint8_t extract(std::uint32_t pixel, std::uint8_t absent) const {
        // A missing channel takes the caller's default, which also keeps the zero maximum from
        // being used as a divisor.
        if (mask == 0) return absent;
        // 64 bits, because a wide mask's value times 255 can exceed 32.
        std::uint64_t value = ((pixel & mask) >> shift) & maximum;
        return static_cast<std::uint8_t>(value * 255 / maximum);
    }
};

}  // namespace

std::shared_ptr<CGImage> ImageDecoder::decodeImage(const std::uint8_t* data, std::size_t size) {
    Limits limits;
    return decodeImage(data, size, limits);
}

std::shared_ptr<CGImage> ImageDecoder::decodeImage(const std::uint8_t* data, std::size_t size,
                                                   Limits& limits) {
    if (data && hasPrefix(data, size, "\xff\xd8\xff", 3)) {
        // Tries the direct decoder first. If it fails for a reason other than size, the general
        // decoder gets the same bytes; after a size refusal a retry would meet the same limit.
        if (auto image = decodeColourJPEGIntoImage(data, size, limits)) return image;
        if (limits.refusedSize) return nullptr;
    }
    auto pixels = decode(data, size, limits);
    // The decoded pixels have straight alpha; imageWithPixels premultiplies them and checks the
    // size once more.
    return pixels ? CGImage::imageWithPixels(*pixels) : nullptr;
}

std::optional<RGBAPixels> ImageDecoder::decode(const std::uint8_t* data, std::size_t size) {
    Limits limits;
    return decode(data, size, limits);
}

// The signature alone picks the decoder, so data with a known signature but a damaged body is not
// offered to another one.
std::optional<RGBAPixels> ImageDecoder::decode(const std::uint8_t* data, std::size_t size, Limits& limits) {
    if (!data || size == 0) return std::nullopt;
    if (hasPrefix(data, size, "\x89PNG\r\n\x1a\n", 8)) return decodePNG(data, size, limits);
    if (hasPrefix(data, size, "\xff\xd8\xff", 3)) return decodeJPEG(data, size, limits);
    if (hasPrefix(data, size, "GIF87a", 6) || hasPrefix(data, size, "GIF89a", 6))
        return decodeGIF(data, size, limits);
    if (hasPrefix(data, size, "II*\0", 4) || hasPrefix(data, size, "MM\0*", 4))
        return decodeTIFF(data, size, limits);
    // Bytes 4 to 7 of a RIFF file hold a length, so they are skipped and the format name is
    // compared at offset 8.
    if (hasPrefix(data, size, "RIFF", 4) && hasPrefix(data, size, "WEBP", 4, 8))
        return decodeWebP(data, size, limits);
    if (hasPrefix(data, size, "BM", 2)) return decodeBMP(data, size, limits);
    return std::nullopt;
}

std::optional<RGBAPixels> ImageDecoder::decodePNG(const std::uint8_t* data, std::size_t size,
                                                  Limits& limits) {
    png_image image;
    // libpng's simplified API requires a zeroed struct with its version set before reading begins.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        png_image_free(&image);
        return std::nullopt;
    }
    if (!limits.accepts(image.width, image.height)) {
        png_image_free(&image);
        return std::nullopt;
    }
    // Set between the two read steps, this makes libpng convert palette, grey and 16-bit images to
    // 8-bit RGBA, so one buffer layout fits them all.
    image.format = PNG_FORMAT_RGBA;
    RGBAPixels out = blankPixels(static_cast<int>(image.width), static_cast<int>(image.height));
    // A row stride of 0 means tightly packed rows, which is how the output is laid out.
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    png_image_free(&image);
    return out;
}

std::optional<RGBAPixels> ImageDecoder::decodeJPEG(const std::uint8_t* data, std::size_t size,
                                                   Limits& limits) {
    RGBAPixels out;
    if (!decodeJPEGInto(data, size, limits, out)) return std::nullopt;
    return out;
}

std::optional<RGBAPixels> ImageDecoder::decodeGIF(const std::uint8_t* data, std::size_t size,
                                                  Limits& limits) {
    // Declared before the GIF handle so that it outlives it; the handle's read callback points
    // here.
    MemorySource source{data, size};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&source, gifRead, &error));
    if (!gif) return std::nullopt;
    // Stays -1 unless a graphics control extension ahead of the first image names a transparent
    // index.
    int transparent = -1;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) return std::nullopt;
        if (type == IMAGE_DESC_RECORD_TYPE) {
            RGBAPixels out;
            if (!readGifFrame(gif.get(), transparent, limits, out)) return std::nullopt;
            return out;
        }
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* extension = nullptr;
            if (DGifGetExtension(gif.get(), &code, &extension) == GIF_ERROR) return std::nullopt;
            // The first byte is the block's length and the data starts after it; a control block
            // needs four bytes.
            if (code == GRAPHICS_EXT_FUNC_CODE && extension && extension[0] >= 4) {
                GraphicsControlBlock control;
                if (DGifExtensionToGCB(extension[0], extension + 1, &control) == GIF_OK) {
                    transparent = control.TransparentColor;
                }
            }
            // The remaining sub-blocks have to be read up to the null that ends them, or the next
            // record type would be taken from the middle of the extension.
            while (extension) {
                if (DGifGetExtensionNext(gif.get(), &extension) == GIF_ERROR) return std::nullopt;
            }
            continue;
        }
        return std::nullopt;  // terminator before any image, or an unknown record
    }
}

namespace {

// Uncompressed or not, 8-bit contiguous RGBA, rows top to bottom: read row by row, with no raster of
// its own. Nothing for any other layout, which the general reader takes.
std::optional<RGBAPixels> readPlainRGBA(TIFF* tiff, std::uint32_t width, std::uint32_t height) {
    std::uint16_t bits = 0, samples = 0, planar = 0, photometric = 0, orientation = ORIENTATION_TOPLEFT;
    std::uint16_t extraCount = 0;
    std::uint16_t* extra = nullptr;
    // Photometric interpretation has no default value in libtiff, so it must be present in the
    // file. Tiled files are turned away because they have no scanlines to read.
    if (!TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits) ||
        !TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples) ||
        !TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar) ||
        !TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) ||
        !TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) || TIFFIsTiled(tiff)) {
        return std::nullopt;
    }
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
    // The scanline size test matters most: TIFFReadScanline writes straight into the output row,
    // so a longer line would run past it.
    if (bits != 8 || samples != 4 || planar != PLANARCONFIG_CONTIG || photometric != PHOTOMETRIC_RGB ||
        orientation != ORIENTATION_TOPLEFT || extraCount != 1 || !extra ||
        (extra[0] != EXTRASAMPLE_ASSOCALPHA && extra[0] != EXTRASAMPLE_UNASSALPHA) ||
        TIFFScanlineSize(tiff) != static_cast<tmsize_t>(width) * 4) {
        return std::nullopt;
    }
    const bool associated = extra[0] == EXTRASAMPLE_ASSOCALPHA;
    RGBAPixels out = blankPixels(static_cast<int>(width), static_cast<int>(height));
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* row = out.rgba.data() + static_cast<std::size_t>(y) * width * 4;
        // One unreadable row gives up this path, and decodeTIFF then tries the general reader.
        if (TIFFReadScanline(tiff, row, y, 0) != 1) return std::nullopt;
        // Unassociated alpha already has the output's form; only associated alpha has to be
        // divided out.
        if (!associated) continue;
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* p = row + x * 4;
            if (p[3] == 255) continue;
            p[0] = unpremultiplied(p[0], p[3]);
            p[1] = unpremultiplied(p[1], p[3]);
            p[2] = unpremultiplied(p[2], p[3]);
        }
    }
    return out;
}

}  // namespace

std::optional<RGBAPixels> ImageDecoder::decodeTIFF(const std::uint8_t* data, std::size_t size,
                                                   Limits& limits) {
    MemorySource source{data, size};
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    // Bounds a single libtiff allocation to 268,435,456 bytes, the same as the largest accepted
    // bitmap: 2^26 pixels of four bytes.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t{256} << 20);
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiffQuiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiffQuiet, nullptr);
    TIFF* tiff = TIFFClientOpenExt("memory", "rm", &source, tiffRead, tiffWrite, tiffSeek, tiffClose,
                                   tiffSize, tiffMap, tiffUnmap, options);
    // The options are needed only while opening, so they are freed before the result is checked
    // and no path leaks them.
    TIFFOpenOptionsFree(options);
    if (!tiff) return std::nullopt;
    std::uint32_t width = 0, height = 0;
    std::optional<RGBAPixels> result;
    char message[1024];
    // The first branch reads plain RGBA rows; any other layout, or a failed read, falls to
    // libtiff's own RGBA conversion. That branch repeats the size check because it is also reached
    // when a dimension is missing or refused.
    if (TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) && TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) &&
        limits.accepts(width, height) && (result = readPlainRGBA(tiff, width, height))) {
        // 8-bit RGBA rows, as images write their TIFF data, read as they are.
    } else if (limits.accepts(width, height) && TIFFRGBAImageOK(tiff, message)) {
        std::vector<std::uint32_t> raster(static_cast<std::size_t>(width) * height);
        // Top-left orientation replaces libtiff's bottom-up default, so the raster index matches
        // the output index. The final 0 lets it carry on past decoding errors within the image.
        if (TIFFReadRGBAImageOriented(tiff, width, height, raster.data(), ORIENTATION_TOPLEFT, 0)) {
            RGBAPixels out = blankPixels(static_cast<int>(width), static_cast<int>(height));
            for (std::size_t i = 0; i < raster.size(); ++i) {
                // The raster holds associated (premultiplied) alpha.
                const std::uint32_t p = raster[i], a = TIFFGetA(p);
                out.rgba[i * 4] = unpremultiplied(TIFFGetR(p), a);
                out.rgba[i * 4 + 1] = unpremultiplied(TIFFGetG(p), a);
                out.rgba[i * 4 + 2] = unpremultiplied(TIFFGetB(p), a);
                out.rgba[i * 4 + 3] = static_cast<std::uint8_t>(a);
            }
            result = std::move(out);
        }
    }
    TIFFClose(tiff);
    return result;
}

std::optional<RGBAPixels> ImageDecoder::decodeWebP(const std::uint8_t* data, std::size_t size,
                                                   Limits& limits) {
    int width = 0, height = 0;
    // Reads only the header, so the size is checked before the output is allocated.
    if (!WebPGetInfo(data, size, &width, &height) || !limits.accepts(width, height)) return std::nullopt;
    RGBAPixels out = blankPixels(width, height);
    // The buffer length and row stride keep the library within the output; a null result means the
    // data could not be decoded.
    if (!WebPDecodeRGBAInto(data, size, out.rgba.data(), out.rgba.size(), width * 4)) return std::nullopt;
    return out;
}

// Parses the headers into size, depth, masks and palette, checks that all rows lie inside the
// data, then converts row by row. Compressed forms other than bit fields are refused.
std::optional<RGBAPixels> ImageDecoder::decodeBMP(const std::uint8_t* data, std::size_t size,
                                                  Limits& limits) {
    // 26 bytes cover the 14-byte file header and the smallest, 12-byte, bitmap header, so the
    // reads of that form are in range.
    if (size < 26) return std::nullopt;
    const std::uint32_t pixelOffset = le32(data + 10);
    const std::uint32_t headerSize = le32(data + 14);
    std::int64_t width = 0, height = 0;
    std::uint32_t bitsPerPixel = 0, compression = 0, colorsUsed = 0;
    std::size_t paletteEntrySize = 4;
    std::uint32_t masks[4] = {0, 0, 0, 0};
    if (headerSize == 12) {
        // The 12-byte header has 16-bit dimensions and three-byte palette entries; longer headers
        // use 32-bit dimensions and four-byte entries.
        width = le16(data + 18);
        height = static_cast<std::int16_t>(le16(data + 20));
        bitsPerPixel = le16(data + 24);
        paletteEntrySize = 3;
    } else if (headerSize >= 40 && headerSize <= 124 && size >= 14 + std::size_t{headerSize}) {
        width = static_cast<std::int32_t>(le32(data + 18));
        height = static_cast<std::int32_t>(le32(data + 22));
        bitsPerPixel = le16(data + 28);
        compression = le32(data + 30);
        colorsUsed = le32(data + 46);
        if (compression == 3 || compression == 6) {
            // Bit fields follow a 40-byte header, or sit inside a longer one.
            const std::size_t at = 14 + 40;
            // Compression 6, or a header of at least 56 bytes, adds an alpha mask to the three
            // colour masks.
            const std::size_t count = compression == 6 || headerSize >= 56 ? 4 : 3;
            if (size < at + count * 4) return std::nullopt;
            for (std::size_t i = 0; i < count; ++i) masks[i] = le32(data + at + i * 4);
        }
    } else {
        return std::nullopt;
    }
    const bool topDown = height < 0;
    // A negative height marks rows stored top to bottom. The 64-bit type lets even the smallest
    // 32-bit value be negated.
    if (topDown) height = -height;
    if (!limits.accepts(width, height)) return std::nullopt;

    const bool bitFields = compression == 3 || compression == 6;
    const bool supported =
        (compression == 0 && (bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8 ||
                              bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32)) ||
        (bitFields && (bitsPerPixel == 16 || bitsPerPixel == 32));
    if (!supported) return std::nullopt;
    // Uncompressed 16-bit pixels have five bits per colour. The alpha mask stays zero, so they
    // come out opaque.
    if (compression == 0 && bitsPerPixel == 16) {
        masks[0] = 0x7c00, masks[1] = 0x03e0, masks[2] = 0x001f;
    }

    std::vector<std::uint8_t> palette;  // RGB triples
    if (bitsPerPixel <= 8) {
        // A count of 0 stands for the full table, 16 entries at 4 bits. The cap and the loop's
        // bounds check limit what a wrong count can read.
        std::size_t entries = colorsUsed ? colorsUsed : (std::size_t{1} << bitsPerPixel);
        entries = std::min<std::size_t>(entries, 256);
        std::size_t at = 14 + std::size_t{headerSize} + (compression == 3 && headerSize == 40 ? 12 : 0);
        for (std::size_t i = 0; i < entries && at + paletteEntrySize <= size; ++i, at += paletteEntrySize) {
            // Entries are stored blue, green, red and are turned round here.
            palette.insert(palette.end(), {data[at + 2], data[at + 1], data[at]});
        }
    }

    // Rows are padded to four bytes: 5 pixels at 24 bits need 15 bytes, and (120 + 31) / 32 * 4
    // gives 16.
    const std::uint64_t stride = ((static_cast<std::uint64_t>(width) * bitsPerPixel + 31) / 32) * 4;
    // Testing the offset first keeps the subtraction from wrapping. Once this passes, the row
    // reads below need no checks of their own.
    if (pixelOffset > size || stride * height > size - pixelOffset) return std::nullopt;

    const BitField red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
    RGBAPixels out = blankPixels(static_cast<int>(width), static_cast<int>(height));
    for (std::int64_t row = 0; row < height; ++row) {
        const std::uint8_t* in = data + pixelOffset + stride * static_cast<std::uint64_t>(row);
        // Rows are normally stored bottom up, so with height 3 the first stored row becomes y = 2.
        const std::int64_t y = topDown ? row : height - 1 - row;
        std::uint8_t* o = &out.rgba[static_cast<std::size_t>(y * width * 4)];
        for (std::int64_t x = 0; x < width; ++x, o += 4) {
            o[3] = 255;
            if (bitsPerPixel <= 8) {
                const std::uint64_t bit = static_cast<std::uint64_t>(x) * bitsPerPixel;
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 starts at bit 12:
                // byte 1, shift 0, the low half.
                const unsigned shift = 8 - bitsPerPixel - (bit % 8);
                const std::size_t index = (in[bit / 8] >> shift) & ((1u << bitsPerPixel) - 1);
                // An index beyond the palette leaves the pixel opaque black.
                if (index * 3 + 2 < palette.size()) {
                    o[0] = palette[index * 3], o[1] = palette[index * 3 + 1], o[2] = palette[index * 3 + 2];
                }
            } else if (bitsPerPixel == 24) {
                o[0] = in[x * 3 + 2], o[1] = in[x * 3 + 1], o[2] = in[x * 3];
            } else if (bitsPerPixel == 32 && !bitFields) {
                // The fourth byte is ignored and the pixel stays opaque; alpha is read only
                // through a mask.
                o[0] = in[x * 4 + 2], o[1] = in[x * 4 + 1], o[2] = in[x * 4];
            } else {
                const std::uint32_t pixel = bitsPerPixel == 16 ? le16(in + x * 2) : le32(in + x * 4);
                o[0] = red.extract(pixel, 0), o[1] = green.extract(pixel, 0), o[2] = blue.extract(pixel, 0);
                // Without an alpha mask the default of 255 keeps the pixel opaque.
                o[3] = alpha.extract(pixel, 255);
            }
        }
    }
    return out;
}

}  // namespace coregraphics
