/*
 * Encodes a bitmap as a TIFF held in memory. libtiff produces the format and reaches its "file"
 * only through the callbacks here, which get the MemoryFile as their handle. encode() opens that
 * file, sets the tags before the first row, converts and writes the rows from top to bottom, and
 * takes the bytes only after closing.
 */
#include "appkit/TIFFWriter.h"

#include <cairo.h>
#include <tiffio.h>

#include <algorithm>
#include <cstring>

namespace appkit {

namespace {

// A growing in-memory file for libtiff.
struct MemoryFile {
    std::vector<std::uint8_t> bytes;
    // May lie past the end after a seek: a read there returns 0 bytes, and a write first extends
    // the file.
    std::size_t position = 0;
};

tmsize_t memoryRead(thandle_t handle, void* buffer, tmsize_t size) {
    auto* file = static_cast<MemoryFile*>(handle);
    const std::size_t available =
        file->position < file->bytes.size() ? file->bytes.size() - file->position : 0;
    const std::size_t n = std::min(available, static_cast<std::size_t>(size));
    if (n) std::memcpy(buffer, file->bytes.data() + file->position, n);
    file->position += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t memoryWrite(thandle_t handle, void* buffer, tmsize_t size) {
    auto* file = static_cast<MemoryFile*>(handle);
    const std::size_t n = static_cast<std::size_t>(size);
    // resize() fills any gap with zeros: with 8 bytes stored and the position at 12, writing 4
    // bytes gives 16, of which bytes 8 to 11 are zero.
    if (file->position + n > file->bytes.size()) file->bytes.resize(file->position + n);
    std::memcpy(file->bytes.data() + file->position, buffer, n);
    file->position += n;
    return size;
}

toff_t memorySeek(thandle_t handle, toff_t offset, int whence) {
    auto* file = static_cast<MemoryFile*>(handle);
    std::uint64_t base = 0;
    if (whence == SEEK_CUR) base = file->position;
    if (whence == SEEK_END) base = file->bytes.size();
    // SEEK_SET keeps the base at 0. The offset is unsigned, so a negative one arrives wrapped and
    // the addition wraps it back: base 100 with -4 gives 96.
    file->position = static_cast<std::size_t>(base + offset);
    return file->position;
}

// Nothing to release: the MemoryFile is a local of encode(), which still needs its bytes after the
// close.
int memoryClose(thandle_t) {
    return 0;
}

toff_t memorySize(thandle_t handle) {
    return static_cast<MemoryFile*>(handle)->bytes.size();
}

// Zero tells libtiff that the file cannot be mapped, so it uses the read callback instead.
int noMap(thandle_t, void**, toff_t*) {
    return 0;
}

void noUnmap(thandle_t, void*, toff_t) {}

// A nonzero result marks the message as handled, which keeps libtiff from passing it to its global
// handler.
int quiet(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> TIFFWriter::encode(const NSBitmapImageRep& bitmap) {
    const int width = bitmap.pixelsWide(), height = bitmap.pixelsHigh();
    if (width <= 0 || height <= 0) return std::nullopt;
    MemoryFile file;
    // Room for the pixels plus some for the header and tags, to avoid regrowth; 100 by 50 pixels
    // reserve 20512 bytes. The vector can still grow beyond it.
    file.bytes.reserve(static_cast<std::size_t>(width) * height * 4 + 512);
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, quiet, nullptr);
    TIFF* tiff = TIFFClientOpenExt("memory", "w", &file, memoryRead, memoryWrite, memorySeek, memoryClose,
                                   memorySize, noMap, noUnmap, options);
    // libtiff has copied the settings by now, so the options can go whether or not the open
    // succeeded.
    TIFFOpenOptionsFree(options);
    if (!tiff) return std::nullopt;
    const std::uint16_t extra = EXTRASAMPLE_ASSOCALPHA;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(height));

    cairo_surface_t* surface = bitmap.cairoSurface();
    // Finishes pending drawing before the pixels are read directly.
    cairo_surface_flush(surface);
    const unsigned char* base = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 4);
    bool ok = base != nullptr;
    for (int y = 0; ok && y < height; ++y) {
        const auto* in =
            reinterpret_cast<const std::uint32_t*>(base + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = in[x];
            // A cairo pixel is one native-endian word with alpha in the top byte, so shifting
            // works on either byte order: 0x80402010 becomes 40 20 10 80.
            row[x * 4] = static_cast<std::uint8_t>(p >> 16);
            row[x * 4 + 1] = static_cast<std::uint8_t>(p >> 8);
            row[x * 4 + 2] = static_cast<std::uint8_t>(p);
            row[x * 4 + 3] = static_cast<std::uint8_t>(p >> 24);
        }
        ok = TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0) == 1;
    }
    // Closing writes the directory, so the bytes are incomplete before it. It runs after a failed
    // row too, to free the handle.
    TIFFClose(tiff);
    if (!ok) return std::nullopt;
    // A member of a local is not moved implicitly; without std::move the whole image would be
    // copied.
    return std::move(file.bytes);
}

}  // namespace appkit
