/*
 * Checks that images decode from several file formats, that broken data is refused, and that
 * files, named images, focus drawing and source rectangles work. The pattern function makes a
 * small picture, an encoder for each format turns it into bytes, and one parameterised test
 * decodes them and compares every channel. Apart from PNG, the encoders use outside libraries or
 * write the bytes by hand, so the decoder is not checked against the project's own writer. The
 * focus test expects no current graphics context when it starts, so each lockFocus needs its
 * unlockFocus.
 */
#include <gtest/gtest.h>

#include "appkit/NSImage.h"
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <gif_lib.h>
#include <tiffio.h>
#include <unistd.h>
#include <webp/encode.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "appkit/NSGraphicsContext.h"
#include "foundation/NSBundle.h"

using appkit::NSImage;
using appkit::NSMakeRect;
using Bytes = foundation::Value::Bytes;

namespace {

// A 5 x 3 picture whose every pixel tells its column and row apart.
NSImage::Pixels pattern(bool withAlpha) {
    NSImage::Pixels p;
    p.width = 5;
    p.height = 3;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            // One pixel, in the right corner of the first row, is clear when alpha is wanted. Its
            // colour is zero too, since formats such as GIF and WebP need not keep the colour of
            // an invisible pixel.
            const bool clear = withAlpha && x == 4 && y == 0;
            // The largest values are 40 * 4 + 20 = 180 and 100 * 2 + 10 = 210, so nothing wraps in
            // a byte. A larger picture would need smaller steps.
            p.rgba.insert(p.rgba.end(), {static_cast<std::uint8_t>(clear ? 0 : 40 * x + 20),
                                         static_cast<std::uint8_t>(clear ? 0 : 100 * y + 10),
                                         static_cast<std::uint8_t>(clear ? 0 : 200),
                                         static_cast<std::uint8_t>(clear ? 0 : 255)});
        }
    }
    return p;
}

Bytes encodePNG(const NSImage::Pixels& p) {
    return *appkit::NSBitmapImageRep::imageRepWithPixels(p)->PNGRepresentation();
}

Bytes encodeJPEG(const NSImage::Pixels& p) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The error handler must be in place before the compressor is created, since creation can
    // already report errors through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0 the library allocates the memory itself and may replace it as
    // the data grows. The pointer and size are final after jpeg_finish_compress.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = p.width;
    info.image_height = p.height;
    info.input_components = 4;
    // A colour space added by libjpeg-turbo: it takes four bytes a pixel and ignores the fourth.
    // It has to be set before jpeg_set_defaults, which chooses the file's colour space from it.
    info.in_color_space = JCS_EXT_RGBA;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    // With the usual subsampling, neighbouring pixels would share their colour. Every pixel of the
    // pattern differs from the next, so that would go beyond the tolerance.
    for (int c = 0; c < info.num_components; ++c) {
        info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;  // no chroma subsampling
    }
    jpeg_start_compress(&info, TRUE);
    // The library advances next_scanline itself after each row, so the loop has no counter of its
    // own.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<std::uint8_t*>(&p.rgba[info.next_scanline * p.width * 4]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Copied before the free below, because the library's buffer belongs to the caller and came
    // from malloc.
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// The output callback of giflib. UserData is the pointer given to EGifOpen, and returning fewer
// bytes than asked would count as a write error.
int gifWrite(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

// The pattern with a palette of its own colours; index 0 is transparent where the pattern is clear.
Bytes encodeGIF(const NSImage::Pixels& p, bool interlaced) {
    // Index 0 is kept for the clear pixel, and the 15 pixels of the 5 x 3 pattern take 1 to 15,
    // each with a colour of its own. This fills the 16 entries exactly, so the encoder suits no
    // larger picture.
    std::vector<GifColorType> colors(16);
    std::vector<GifPixelType> indices;
    for (int i = 0; i < p.width * p.height; ++i) {
        const std::uint8_t* q = &p.rgba[static_cast<std::size_t>(i) * 4];
        // The clear pixel is number 4, so it gets index 0 and entry 5 stays unused.
        const int index = q[3] == 0 ? 0 : i + 1;
        colors[static_cast<std::size_t>(index)] = GifColorType{q[0], q[1], q[2]};
        indices.push_back(static_cast<GifPixelType>(index));
    }
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, gifWrite, &error);
    ColorMapObject* map = GifMakeMapObject(16, colors.data());
    // Asks for GIF89a, since the older version has no graphics control extension and so no
    // transparency.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, p.width, p.height, 8, 0, map);
    // The last field names index 0 as the transparent one. It is set for an opaque pattern as
    // well, where no pixel uses that index.
    GraphicsControlBlock control{0, false, 0, 0};
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    // The extension applies to the image that follows it, so it has to be written before the image
    // description.
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
    EGifPutImageDesc(gif, 0, 0, p.width, p.height, interlaced, nullptr);
    std::vector<int> rows;
    if (interlaced) {
        // The four interlace passes start at rows 0, 4, 2 and 1 and step by 8, 8, 4 and 2. With
        // three rows the second pass is empty, and the order is 0, 2, 1.
        for (int pass : {0, 4, 2, 1}) {
            for (int y = pass; y < p.height; y += pass == 0 || pass == 4 ? 8 : pass == 2 ? 4 : 2)
                rows.push_back(y);
        }
    } else {
        for (int y = 0; y < p.height; ++y) rows.push_back(y);
    }
    // The library writes rows in the order it is given them, even for an interlaced image, so the
    // reordering has to be done here.
    for (int y : rows) EGifPutLine(gif, &indices[static_cast<std::size_t>(y) * p.width], p.width);
    // Closing writes the end of the file through gifWrite, so the bytes are complete only after
    // this call. The colour map made above still has to be freed separately.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

// A file that cannot be opened gives no bytes, not an error, so a failure shows up later when the
// data does not decode.
Bytes readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes encodeTIFF(const NSImage::Pixels& p) {
    // The process id in the name keeps test programs that run at the same time from writing to one
    // file.
    const auto path =
        std::filesystem::temp_directory_path() / ("orvex-image-test-" + std::to_string(getpid()) + ".tif");
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, p.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, p.height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // Says that the fourth sample is alpha and that the colours are not multiplied by it, which is
    // how the pattern holds them. Without this the meaning of the extra sample would be left open.
    const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    for (int y = 0; y < p.height; ++y) {
        TIFFWriteScanline(tiff, const_cast<std::uint8_t*>(&p.rgba[static_cast<std::size_t>(y) * p.width * 4]),
                          y, 0);
    }
    // Closing writes out the remaining data and the directory, so the file can be read back only
    // after this.
    TIFFClose(tiff);
    Bytes out = readFile(path);
    std::filesystem::remove(path);
    return out;
}

Bytes encodeWebP(const NSImage::Pixels& p) {
    std::uint8_t* output = nullptr;
    // Lossless, so the test can ask for exact values. The output buffer belongs to the caller and
    // goes back through WebPFree.
    const std::size_t size = WebPEncodeLosslessRGBA(p.rgba.data(), p.width, p.height, p.width * 4, &output);
    Bytes out(output, output + size);
    WebPFree(output);
    return out;
}

// Lowest byte first, as BMP files need, whatever the byte order of the machine.
void put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// A BMP with a 40-byte header: 24-bit rows bottom up, or 32-bit bit fields with alpha, top down.
Bytes encodeBMP(const NSImage::Pixels& p, bool bitFields) {
    const std::uint32_t bpp = bitFields ? 32 : 24;
    // Rows are padded to a multiple of four bytes. Five pixels of 24 bits make 15 bytes and so a
    // stride of 16; at 32 bits they make 20 and need no padding.
    const std::uint32_t stride = ((p.width * bpp + 31) / 32) * 4;
    // The pixels start after the 14-byte file header, the 40-byte info header and, with bit
    // fields, four masks of 4 bytes: at 54 or at 70.
    const std::uint32_t offset = 14 + 40 + (bitFields ? 16 : 0);
    Bytes b{'B', 'M'};
    put32(b, offset + stride * p.height);
    put32(b, 0);
    put32(b, offset);
    put32(b, 40);
    put32(b, static_cast<std::uint32_t>(p.width));
    // A negative height marks rows stored from the top down. The cast keeps its two's complement
    // bits, so -3 is written as 0xfffffffd.
    put32(b, static_cast<std::uint32_t>(bitFields ? -p.height : p.height));
    put16(b, 1);
    put16(b, static_cast<std::uint16_t>(bpp));
    put32(b, bitFields ? 6 : 0);
    // The fields from the header size to the compression take 20 bytes; these five zeros fill the
    // other 20 of the 40 announced.
    for (int i = 0; i < 5; ++i) put32(b, 0);
    if (bitFields) {
        // The masks for red, green, blue and alpha. Stored lowest byte first, they match the byte
        // order blue, green, red, alpha written below.
        put32(b, 0x00ff0000), put32(b, 0x0000ff00), put32(b, 0x000000ff), put32(b, 0xff000000);
    }
    for (int row = 0; row < p.height; ++row) {
        // For the bottom-up form, the first row written is y = 2, the last of the picture.
        const int y = bitFields ? row : p.height - 1 - row;
        std::size_t written = 0;
        for (int x = 0; x < p.width; ++x) {
            const std::uint8_t* q = &p.rgba[(static_cast<std::size_t>(y) * p.width + x) * 4];
            b.insert(b.end(), {q[2], q[1], q[0]});
            if (bitFields) b.push_back(q[3]);
            written += bitFields ? 4 : 3;
        }
        for (; written < stride; ++written) b.push_back(0);
    }
    return b;
}

// One format under test. The name also becomes part of the test's name, so it may hold only
// letters, digits and underscores.
struct FormatCase {
    const char* name;
    std::function<Bytes(const NSImage::Pixels&)> encode;
    // Decides whether the pattern gets its clear pixel; a format that cannot store alpha would
    // give it back opaque.
    bool keepsAlpha;
    // The largest difference allowed in a channel, 0 for exact formats. JPEG is given 6, as it
    // loses a little even at quality 100.
    int tolerance;
};

class NSImageDecodingTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(NSImageDecodingTest, DecodesThePatternExactlyOrCloseForLossyFormats) {
    const FormatCase& format = GetParam();
    const NSImage::Pixels expected = pattern(format.keepsAlpha);
    const Bytes data = format.encode(expected);
    auto image = NSImage::initWithData(data);
    ASSERT_NE(image, nullptr) << format.name;
    EXPECT_EQ(image->size(), appkit::NSMakeSize(5, 3));
    ASSERT_EQ(image->representations().size(), 1u);
    auto pixels = image->rgbaPixels();
    // The checks that stop the test come before the loop, which reads through the pixels and would
    // go astray if they were absent or of another size.
    ASSERT_TRUE(pixels);
    ASSERT_EQ(pixels->width, 5);
    ASSERT_EQ(pixels->height, 3);
    for (std::size_t i = 0; i < expected.rgba.size(); ++i) {
        EXPECT_NEAR(pixels->rgba[i], expected.rgba[i], format.tolerance)
            << format.name << " pixel " << i / 4 << " channel " << i % 4;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, NSImageDecodingTest,
    ::testing::Values(FormatCase{"PNG", encodePNG, true, 0}, FormatCase{"JPEG", encodeJPEG, false, 6},
                      FormatCase{"GIF", [](const auto& p) { return encodeGIF(p, false); }, true, 0},
                      FormatCase{"GIFInterlaced", [](const auto& p) { return encodeGIF(p, true); }, true, 0},
                      FormatCase{"TIFF", encodeTIFF, true, 0}, FormatCase{"WebP", encodeWebP, true, 0},
                      FormatCase{"BMP24", [](const auto& p) { return encodeBMP(p, false); }, false, 0},
                      FormatCase{"BMP32BitFields", [](const auto& p) { return encodeBMP(p, true); }, true,
                                 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NSImageTest, AnythingButAnImageGivesNoImage) {
    const Bytes png = encodePNG(pattern(true));
    Bytes hugeBMP = encodeBMP(pattern(false), false);
    // The width sits at bytes 18 to 21, after the 14-byte file header and the 4-byte header size.
    // Set this way it reads 0x00ffffff, or 16,777,215.
    hugeBMP[18] = hugeBMP[19] = hugeBMP[20] = 0xff, hugeBMP[21] = 0x00;  // 16 million columns
    Bytes shortBMP = encodeBMP(pattern(false), false);
    // Cuts into the last stored row, which is 16 bytes long, while the header still promises three
    // rows.
    shortBMP.resize(shortBMP.size() - 10);
    // Several cases open with the correct signature of a format and then stop or turn to junk, so
    // recognising the signature must not be enough to yield an image.
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"empty", {}},
        {"text", Bytes{'h', 'e', 'l', 'l', 'o'}},
        {"PNG signature only", Bytes(png.begin(), png.begin() + 8)},
        {"PNG cut in half", Bytes(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2))},
        {"JPEG start only", Bytes{0xff, 0xd8, 0xff, 0xe0, 0x00}},
        {"GIF header only", Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}},
        {"TIFF header and junk", Bytes{'I', 'I', '*', 0, 0xff, 0xff, 0xff, 0x7f, 1, 2, 3}},
        {"WebP container only", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'E', 'B', 'P'}},
        {"BMP larger than allowed", hugeBMP},
        {"BMP with rows missing", shortBMP},
    };
    for (const auto& [name, bytes] : cases) {
        EXPECT_EQ(NSImage::initWithData(bytes), nullptr) << name;
    }
    EXPECT_EQ(NSImage::initWithContentsOfFile("/nonexistent/image.png"), nullptr);
    // A directory exists but cannot be read as a file, which is a different failure from a missing
    // path.
    EXPECT_EQ(NSImage::initWithContentsOfFile("/"), nullptr);
}

TEST(NSImageTest, ReadsFilesAndRoundTripsThroughPNG) {
    auto image = NSImage::initWithContentsOfFile(ORVEX_BUNDLE_DIR "/Contents/Resources/ArtworkEmpty.png");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size(), appkit::NSMakeSize(512, 512));
    auto again = NSImage::initWithData(*image->PNGRepresentation());
    ASSERT_NE(again, nullptr);
    // PNG is lossless, so every byte has to match, with no tolerance.
    EXPECT_EQ(again->rgbaPixels()->rgba, image->rgbaPixels()->rgba);
}

TEST(NSImageTest, NamedImagesComeFromTheLoadedBundlesAndAreShared) {
    EXPECT_EQ(NSImage::imageNamed("ArtworkEmpty"), nullptr);  // not in the test program's own bundle
    // The lookup above must come first, because it expects the bundle not to be known yet. The
    // same class name is given a null bundle at the end.
    foundation::NSBundle::registerBundleForClass("NSImageTest",
                                                 foundation::NSBundle::bundleWithPath(ORVEX_BUNDLE_DIR));
    auto artwork = NSImage::imageNamed("ArtworkEmpty");
    ASSERT_NE(artwork, nullptr);
    EXPECT_EQ(artwork->size(), appkit::NSMakeSize(512, 512));
    // Compares pointers: a second lookup returns the same object, not an equal image.
    EXPECT_EQ(NSImage::imageNamed("ArtworkEmpty"), artwork);
    EXPECT_EQ(NSImage::imageNamed("ArtworkEmpty.png"), NSImage::imageNamed("ArtworkEmpty.png"));
    EXPECT_NE(NSImage::imageNamed("ArtworkEmpty.png"), nullptr);
    // A name is not a path and not just any resource: the third would reach a real picture by
    // climbing out of its folder, and the last is not an image.
    for (const char* missing : {"Missing", "", "../Resources/ArtworkEmpty", "Info.plist"}) {
        EXPECT_EQ(NSImage::imageNamed(missing), nullptr) << missing;
    }
    foundation::NSBundle::registerBundleForClass("NSImageTest", nullptr);
}

TEST(NSImageTest, FocusDrawingMakesABitmapAndRestoresTheContext) {
    auto canvas = NSImage::initWithSize(appkit::NSMakeSize(4, 2));
    // A size alone makes no bitmap; the first lockFocus does that.
    EXPECT_TRUE(canvas->representations().empty());
    EXPECT_FALSE(canvas->rgbaPixels());
    EXPECT_EQ(appkit::NSGraphicsContext::currentContext(), nullptr);

    auto outer = NSImage::initWithSize(appkit::NSMakeSize(1, 1));
    outer->lockFocus();
    auto* outerContext = appkit::NSGraphicsContext::currentContext();
    ASSERT_NE(outerContext, nullptr);
    // Focus nests: the inner lock puts its own context on top, and each unlock brings back the one
    // before it, ending with none.
    canvas->lockFocus();
    EXPECT_NE(appkit::NSGraphicsContext::currentContext(), outerContext);
    canvas->unlockFocus();
    EXPECT_EQ(appkit::NSGraphicsContext::currentContext(), outerContext);
    outer->unlockFocus();
    EXPECT_EQ(appkit::NSGraphicsContext::currentContext(), nullptr);

    ASSERT_EQ(canvas->representations().size(), 1u);
    // The bitmap gets one pixel for each unit of the image's size.
    EXPECT_EQ(canvas->representations()[0]->pixelsWide(), 4);
    EXPECT_EQ(canvas->representations()[0]->pixelsHigh(), 2);

    // A size no bitmap can have is refused: drawing goes nowhere.
    auto huge = NSImage::initWithSize(appkit::NSMakeSize(1e6, 1e6));
    // A million units each way would need 10^12 pixels. The lock leaves no current context, so the
    // draw below must cope with having none, and the unlock must still be allowed.
    huge->lockFocus();
    EXPECT_EQ(appkit::NSGraphicsContext::currentContext(), nullptr);
    canvas->drawInRect(NSMakeRect(0, 0, 10, 10), appkit::NSCompositingOperationSourceOver, 1.0);
    huge->unlockFocus();
    EXPECT_TRUE(huge->representations().empty());
}

TEST(NSImageTest, SourceReachingOutsideTheImageIsCutAndTheDestinationShrinks) {
    // Source: 4 x 1, columns red, green, blue, white.
    NSImage::Pixels strip{4, 1, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}};
    auto source = NSImage::initWithBitmapImageRep(appkit::NSBitmapImageRep::imageRepWithPixels(strip));
    // Draws the chosen part of the strip over a fresh 4 x 1 canvas and returns its bytes.
    // Interpolation is off, so scaled columns keep their exact colours and can be compared without
    // tolerance.
    const auto draw = [&](appkit::NSRect from) {
        auto canvas = NSImage::initWithSize(appkit::NSMakeSize(4, 1));
        canvas->lockFocus();
        source->drawInRect(
            NSMakeRect(0, 0, 4, 1), from, appkit::NSCompositingOperationCopy, 1.0, true,
            foundation::Value(foundation::Value::Dictionary{
                {appkit::NSImageHintInterpolation, foundation::Value(appkit::NSImageInterpolationNone)}}));
        canvas->unlockFocus();
        return canvas->rgbaPixels()->rgba;
    };
    using Row = std::vector<std::uint8_t>;
    const Row clear{0, 0, 0, 0}, red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255},
        white{255, 255, 255, 255};
    // Joins single pixels into one row, so each expectation reads as a list of colours from left
    // to right.
    const auto row = [](std::initializer_list<Row> parts) {
        Row out;
        for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    // An empty source rectangle stands for the whole image.
    EXPECT_EQ(draw(appkit::NSZeroRect), row({red, green, blue, white}));
    // The source covers columns -2 to 2, and only 0 to 2 exist. The destination shrinks by the
    // same share, to 2 to 4, so red and green keep their width and the left half stays clear.
    // Stretching them over all four columns would be wrong.
    EXPECT_EQ(draw(NSMakeRect(-2, 0, 4, 1)), row({clear, clear, red, green}));
    EXPECT_EQ(draw(NSMakeRect(2, 0, 4, 1)), row({blue, white, clear, clear}));
    // Nothing of the source rectangle lies in the image, so nothing is drawn.
    EXPECT_EQ(draw(NSMakeRect(8, 0, 4, 1)), row({clear, clear, clear, clear}));
    // Fully inside, so nothing is cut: two columns are spread over four and each appears twice.
    EXPECT_EQ(draw(NSMakeRect(1, 0, 2, 1)), row({green, green, blue, blue}));
}

}  // namespace
