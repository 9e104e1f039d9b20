#include <cmath>

#include "Kq/Classes/Categories/NSImage+Kq.h"
#include "Kq/Classes/KqShorthands+Conversions.h"
#include "appkit/NSAffineTransform.h"
#include "appkit/NSBezierPath.h"
#include "appkit/NSCIImageRep.h"
#include "appkit/NSGraphicsContext.h"
#include "coregraphics/CGImageSource.h"
#include "coregraphics/CGWindowList.h"
#include "coreimage/CIFilter.h"
#include "coreimage/CIVector.h"
#include "foundation/AtomicFile.h"
#include "foundation/SystemLog.h"
#include "foundation/UserDirectories.h"

namespace kq {

using appkit::NSCompositingOperationCopy;
using appkit::NSCompositingOperationSourceOver;
using appkit::NSImage;
using appkit::NSRect;
using appkit::NSSize;
using foundation::Value;

namespace {

Value lowInterpolation() {
    return Value(
        Value::Dictionary{{appkit::NSImageHintInterpolation, Value(appkit::NSImageInterpolationLow)}});
}

// A missing PNG or an empty path gives false before the file system is touched.
bool writePNG(const std::optional<Value::Bytes>& png, const std::string& path) {
    // A link planted at the path is replaced, never written through.
    return png && !path.empty() &&
           foundation::AtomicFile::replace(
               path, std::string_view(reinterpret_cast<const char*>(png->data()), png->size()));
}

// The image's focused pixels over its whole size.
std::shared_ptr<appkit::NSBitmapImageRep> focusedPixels(const std::shared_ptr<NSImage>& image) {
    image->lockFocus();
    // The pixels are read from the focused drawing area, so this has to happen while the focus is
    // locked. What comes back is the image as drawn, not one of its stored representations.
    auto rep = appkit::NSBitmapImageRep::initWithFocusedViewRect(NSRect{{0, 0}, image->size()});
    image->unlockFocus();
    return rep;
}

// Runs a filter made with these inputs; nullptr when it gives nothing.
std::shared_ptr<coreimage::CIImage> filtered(const std::string& name, const Value::Dictionary& inputs) {
    auto filter = coreimage::CIFilter::filterWithName(name, inputs);
    return filter ? filter->valueForKey(coreimage::kCIOutputImageKey).objectAs<coreimage::CIImage>()
                  : nullptr;
}

std::shared_ptr<coreimage::CIImage> backdropOf(const std::shared_ptr<coreimage::CIImage>& c) {
    if (!c) return nullptr;
    auto blurred =
        filtered("CIGaussianBlur", {{coreimage::kCIInputImageKey, Value(c->imageByClampingToExtent())},
                                    {"inputRadius", Value(static_cast<double>(10.0f))}});
    if (!blurred) return nullptr;
    return filtered("CIExposureAdjust",
                    {{coreimage::kCIInputImageKey, Value(blurred->imageByCroppingToRect(c->extent()))},
                     {"inputEV", Value(-3.5)}});
}

std::shared_ptr<coreimage::CIImage> backdropOf(const std::shared_ptr<NSImage>& image) {
    return backdropOf(CIImage(image));
}

// A new image of zero size holding one Core Image representation of the image's extent size.
std::shared_ptr<NSImage> composedResult(const std::shared_ptr<coreimage::CIImage>& image) {
    auto rep = appkit::NSCIImageRep::imageRepWithCIImage(image);
    if (!rep) return nullptr;
    // The extent is in pixels, so the representation measures one point per pixel.
    rep->setSize(image->extent().size);
    auto result = NSImage::initWithSize(appkit::NSZeroSize);
    result->addRepresentation(rep);
    return result;
}

// The foreground scaled by `scale`, centred over the backdrop in a target of `size`.
std::shared_ptr<NSImage> composedOver(const std::shared_ptr<coreimage::CIImage>& backdrop,
                                      const std::shared_ptr<coreimage::CIImage>& foreground, float scale,
                                      NSSize size) {
    if (!backdrop || !foreground) return nullptr;
    auto scaled =
        filtered("CILanczosScaleTransform", {{coreimage::kCIInputImageKey, Value(foreground)},
                                             {coreimage::kCIInputScaleKey, Value(static_cast<double>(scale))},
                                             {coreimage::kCIInputAspectRatioKey, Value(1.0)}});
    if (!scaled) return nullptr;
    const NSSize g = scaled->extent().size;
    auto cropped = filtered(
        "CICrop", {{coreimage::kCIInputImageKey, Value(scaled)},
                   {"inputRectangle", Value(coreimage::CIVector::vectorWithX(0, 0, g.width, g.height))}});
    if (!cropped) return nullptr;
    const auto tx = static_cast<double>(detail::singlePrecision((size.width - g.width) * 0.5));
    const auto ty = static_cast<double>(detail::singlePrecision((size.height - g.height) * 0.5));
    auto moved = cropped->imageByApplyingTransform(coregraphics::CGAffineTransformMakeTranslation(tx, ty));
    if (!moved) return nullptr;
    return composedResult(
        filtered("CISourceOverCompositing", {{coreimage::kCIInputImageKey, Value(moved)},
                                             {coreimage::kCIInputBackgroundImageKey, Value(backdrop)}}));
}

// Returns nullptr so that callers can log and give up in one return expression.
std::shared_ptr<NSImage> refused(const char* member, const std::shared_ptr<NSImage>& image) {
    foundation::NSLog("%@: no wallpaper from %@",
                      {member, image ? image->description() : std::string("nil")});
    return nullptr;
}

}  // namespace

// Finds the centred part of the image that has the target's shape. The larger of the two ratios is
// the scale that covers the target, so that axis is used whole and the other is cropped. For a 300
// × 200 image and a 100 × 100 target the ratios are about 0.33 and 0.5; the height is kept, the
// crop width is 100 / 0.5 = 200, and the result is (50, 0, 200, 200).
NSRect fillSourceRect(NSSize imageSize, NSSize targetSize) {
    const double w = imageSize.width, h = imageSize.height;
    const double W = targetSize.width, H = targetSize.height;
    const float widthRatio = detail::singlePrecision(W / w);
    const float heightRatio = detail::singlePrecision(H / h);
    double cropWidth, cropHeight;
    if (heightRatio < widthRatio) {
        cropWidth = w;
        cropHeight = std::floor(H / static_cast<double>(widthRatio));
    } else {
        cropWidth = std::floor(W / static_cast<double>(heightRatio));
        cropHeight = h;
    }
    // Flooring keeps the origin on whole units; an odd remainder leaves the extra unit on the far
    // side.
    const double x = std::floor((w - cropWidth) * 0.5);
    const double y = std::floor((h - cropHeight) * 0.5);
    return appkit::NSMakeRect(x, y, cropWidth, cropHeight);
}

namespace {

// The image's bitmap when drawing all of it into a new image of `size` copies every pixel unchanged:
// one point per pixel on both sides and no crop, so the copy draws each pixel onto itself.
std::shared_ptr<appkit::NSBitmapImageRep> pixelForPixelBitmap(const NSImage& image, NSRect source,
                                                              NSSize size) {
    const NSSize points = image.size();
    // The source must be the whole image and its size in points must equal the target, which rules
    // out cropping and scaling.
    if (!(source == NSRect{{0, 0}, points}) || !(points == size)) return nullptr;
    const auto reps = image.representations();
    auto bitmap = reps.empty() ? nullptr : std::dynamic_pointer_cast<appkit::NSBitmapImageRep>(reps.front());
    // Points can hide a denser bitmap: an image of 100 × 100 points with 200 × 200 pixels fails
    // here and has to be drawn.
    if (!bitmap || bitmap->pixelsWide() != size.width || bitmap->pixelsHigh() != size.height) return nullptr;
    return bitmap;
}

}  // namespace

// Gives an image of exactly `size`, filled without distortion by cutting off what does not fit.
// When nothing would change, the drawing is skipped and the bitmap shared.
std::shared_ptr<NSImage> resizeImageToFillSize(const std::shared_ptr<NSImage>& image, NSSize size) {
    if (!image) return nullptr;
    auto resized = NSImage::initWithSize(size);
    const NSRect source = fillSourceRect(image->size(), size);
    // Square artwork of a square picture: the same pixels, shared until either image is drawn into.
    if (auto bitmap = pixelForPixelBitmap(*image, source, size)) {
        auto shared = appkit::NSBitmapImageRep::imageRepSharingPixels(*bitmap);
        shared->setSize(size);
        resized->addRepresentation(shared);
        return resized;
    }
    resized->lockFocus();
    // The copy operation replaces the target's pixels, so transparent parts of the source stay
    // transparent.
    image->drawInRect(NSRect{{0, 0}, size}, source, NSCompositingOperationCopy, 1.0, true,
                      lowInterpolation());
    resized->unlockFocus();
    return resized;
}

// A missing image gives 0. A height of zero is not caught and gives infinity, or NaN when the
// width is zero too.
double imageRatio(const std::shared_ptr<NSImage>& image) {
    if (!image) return 0.0;
    const NSSize size = image->size();
    return size.width / size.height;
}

namespace {

// Turns what is drawn next by the angle: a point p of the drawing lands at a + R(p + b).
void concatTurn(double ax, double ay, double degrees, double bx, double by) {
    // Each call acts on a point before those made earlier, so the order below is the reverse of
    // the effect: a point moves by b, turns, then moves by a. Swapping the calls would turn the
    // drawing about a different point.
    appkit::NSAffineTransform transform;
    transform.translateXBy(ax, ay);
    transform.rotateByDegrees(degrees);
    transform.translateXBy(bx, by);
    transform.concat();
}

}  // namespace

// The canvas has the sides swapped, which suits quarter turns. At other angles it stays that size,
// and corners that fall outside are cut off.
std::shared_ptr<NSImage> imageRotatedByDegrees(const std::shared_ptr<NSImage>& image, double degrees) {
    if (!image) return nullptr;
    const NSSize s = image->size();
    auto rotated = NSImage::initWithSize(appkit::NSMakeSize(s.height, s.width));
    rotated->lockFocus();
    // Moves the image's centre to the origin, turns it there and puts it at the centre of the
    // canvas. For a 300 × 200 image, (150, 100) goes to (0, 0) and then to (100, 150), the middle
    // of the 200 × 300 canvas.
    concatTurn(s.height / 2, s.width / 2, degrees, -s.width / 2, -s.height / 2);
    // An empty source rectangle stands for the whole image.
    image->drawAtPoint(appkit::NSPoint{0, 0}, appkit::NSZeroRect, NSCompositingOperationCopy, 1.0);
    rotated->unlockFocus();
    return rotated;
}

// Works on the first representation and its pixel count, not on the image's size in points. An
// image of 100 × 50 points backed by 200 × 100 pixels gives a canvas of 100 × 200, where
// imageRotatedByDegrees would give 50 × 100.
std::shared_ptr<NSImage> rotateIndividualImageDeg(const std::shared_ptr<NSImage>& image, float degrees) {
    const auto reps = image ? image->representations() : std::vector<std::shared_ptr<appkit::NSImageRep>>{};
    if (reps.empty()) return nullptr;
    const auto& rep = reps.front();
    const double pw = rep->pixelsWide(), ph = rep->pixelsHigh();
    auto rotated = NSImage::initWithSize(appkit::NSMakeSize(ph, pw));
    rotated->lockFocus();
    concatTurn(ph / 2, pw / 2, static_cast<double>(degrees), -pw / 2, -ph / 2);
    rep->drawInRect(appkit::NSMakeRect(0, 0, pw, ph));
    rotated->unlockFocus();
    return rotated;
}

// Enlarges the canvas to hold the whole turned image at any angle: a 100 × 100 image turned by 45
// degrees needs about 141.4 on each side.
std::shared_ptr<NSImage> imageRotatedByDegreess(const std::shared_ptr<NSImage>& image, double degrees) {
    if (!image) return nullptr;
    const NSSize s = image->size();
    appkit::NSBezierPath path = appkit::NSBezierPath::bezierPathWithRect(NSRect{{0, 0}, s});
    appkit::NSAffineTransform turn;
    turn.rotateByDegrees(degrees);
    path.transformUsingAffineTransform(turn);
    // Turning about the origin shifts the bounds away from it, so only their size is used.
    const NSSize canvas = path.bounds().size;
    auto rotated = NSImage::initWithSize(canvas);
    rotated->lockFocus();
    // Turns about the centre of the canvas. The drawing below is centred on that same point, and
    // both must agree or the image would leave the canvas.
    concatTurn(canvas.width / 2, canvas.height / 2, degrees, -canvas.width / 2, -canvas.height / 2);
    image->drawInRect(
        appkit::NSMakeRect((canvas.width - s.width) / 2, (canvas.height - s.height) / 2, s.width, s.height),
        appkit::NSZeroRect, NSCompositingOperationCopy, 1.0, false, Value());
    rotated->unlockFocus();
    return rotated;
}

// Finds the part of the image to draw so that it covers the rectangle without distortion; the
// excess is cut off, not letterboxed. It first works at the scaled size, then converts back to
// image units. A 400 × 200 image in a 100 × 100 rectangle scales to 200 × 100, with an overhang of
// 50 on each side and a scale of 0.5, which gives (100, 0, 200, 200).
NSRect fitSourceRect(NSSize imageSize, NSSize rectSize) {
    const auto iw = detail::singlePrecision(imageSize.width), ih = detail::singlePrecision(imageSize.height);
    const auto rw = detail::singlePrecision(rectSize.width), rh = detail::singlePrecision(rectSize.height);
    const float a = iw / ih, d = rw / rh;
    float sw, sh;
    if (a > d) {
        sw = std::round(a * rh);
        sh = rh;
    } else {
        sw = rw;
        sh = std::round((1 / a) * rw);
    }
    // One scale serves both axes, because the scaled size keeps the image's ratio apart from
    // rounding.
    const float s = sh / ih;
    // Rounding happens in target units, before the division by the scale, so the cut falls on a
    // whole unit of the rectangle.
    const auto ox = detail::singlePrecision(std::round(static_cast<double>((sw - rw) * 0.5f)));
    const auto oy = detail::singlePrecision(std::round(static_cast<double>((sh - rh) * 0.5f)));
    return appkit::NSMakeRect(ox / s, oy / s, rw / s, rh / s);
}

// Draws into whatever context has the focus, so the caller must have locked it.
void drawInRect(const std::shared_ptr<NSImage>& image, NSRect rect, appkit::NSCompositingOperation op,
                float fraction) {
    if (!image) return;
    image->drawInRect(rect, fitSourceRect(image->size(), rect.size), op, static_cast<double>(fraction), false,
                      Value());
}

std::shared_ptr<NSImage> imageToFitSize(const std::shared_ptr<NSImage>& image, NSSize size) {
    // fitSourceRect divides by both sides, so an image with an empty side is returned as it is.
    // The caller then holds the same object, not a copy.
    if (!image || image->size().width == 0 || image->size().height == 0) return image;
    auto fitted = NSImage::initWithSize(size);
    fitted->lockFocus();
    // The setting belongs to the current context, so it can be made only once the focus is locked.
    if (auto* context = appkit::NSGraphicsContext::currentContext()) {
        context->setImageInterpolation(appkit::NSImageInterpolationHigh);
    }
    drawInRect(image, NSRect{{0, 0}, size}, NSCompositingOperationSourceOver, 1.0f);
    fitted->unlockFocus();
    return fitted;
}

std::shared_ptr<NSImage> imageCroppedToFitSize(const std::shared_ptr<NSImage>& image, NSSize size) {
    return imageToFitSize(image, size);
}

// The result keeps the full size of the original, with `rect` stretched over it: a 100 × 100 part
// of a 400 × 300 image becomes 400 × 300 and loses its proportions.
std::shared_ptr<NSImage> cropImageFrame(const std::shared_ptr<NSImage>& image, NSRect rect) {
    if (!image) return nullptr;
    const NSSize s = image->size();
    auto cropped = NSImage::initWithSize(s);
    cropped->lockFocus();
    image->drawInRect(NSRect{{0, 0}, s}, rect, NSCompositingOperationCopy, 1.0, true, lowInterpolation());
    cropped->unlockFocus();
    return cropped;
}

// Stretches the whole image onto `size` without keeping its proportions: 400 × 200 drawn into 100
// × 100 shrinks to a quarter across and to a half down.
std::shared_ptr<NSImage> scaleImage(const std::shared_ptr<NSImage>&, const std::shared_ptr<NSImage>& image,
                                    NSSize size) {
    if (!image || !image->isValid()) return nullptr;
    const NSSize s = image->size();
    if (s.width == size.width && s.height == size.height && !(size.width > 0) && !(size.height > 0))
        return image;
    auto scaled = NSImage::initWithSize(size);
    scaled->lockFocus();
    image->drawInRect(NSRect{{0, 0}, size}, NSRect{{0, 0}, s}, NSCompositingOperationCopy, 1.0, false,
                      Value());
    scaled->unlockFocus();
    return scaled;
}

namespace {

// Callers must have ruled out a missing image. The canvas and the drawing are scaled by the same
// factor, so the image drawn at its natural size fills the canvas exactly.
std::shared_ptr<NSImage> scaledBy(const std::shared_ptr<NSImage>& image, double factor) {
    const NSSize s = image->size();
    auto scaled = NSImage::initWithSize(appkit::NSMakeSize(s.width * factor, s.height * factor));
    scaled->lockFocus();
    appkit::NSAffineTransform transform;
    transform.scaleBy(factor);
    transform.concat();
    image->drawAtPoint(appkit::NSPoint{0, 0}, appkit::NSZeroRect, NSCompositingOperationCopy, 1.0);
    scaled->unlockFocus();
    return scaled;
}

}  // namespace

// The result takes the scaled size and is not padded to `size`: 400 × 200 into 100 × 100 has
// ratios 0.25 and 0.5, so it becomes 100 × 50. A smaller image is enlarged in the same way.
std::shared_ptr<NSImage> resizeToFit(const std::shared_ptr<NSImage>& image, NSSize size) {
    if (!image) return nullptr;
    const NSSize s = image->size();
    // The smaller ratio, so the result fits the size on both axes.
    const auto factor = detail::singlePrecision(std::fmin(size.width / s.width, size.height / s.height));
    return scaledBy(image, static_cast<double>(factor));
}

std::shared_ptr<NSImage> resizeImage(const std::shared_ptr<NSImage>&, const std::shared_ptr<NSImage>& image,
                                     double factor) {
    return image ? scaledBy(image, factor) : nullptr;
}

std::shared_ptr<NSImage> NSImageKq::maskImage(const std::shared_ptr<NSImage>& image,
                                              const std::shared_ptr<NSImage>& mask) {
    if (!image || !mask) return image;
    auto samples = tiffRepresentationCGImage(mask);
    auto pixels = tiffRepresentationCGImage(image);
    auto masked = coregraphics::CGImageCreateWithMask(pixels, coregraphics::CGImageMaskCreate(samples));
    if (!masked) {
        foundation::NSLog("maskImage: no pixels to mask in %@ or %@",
                          {image->description(), mask->description()});
        return nullptr;
    }
    return NSImage::initWithCGImage(masked, image->size());
}

std::shared_ptr<NSImage> maskUsingMaskImage(const std::shared_ptr<NSImage>& image,
                                            const std::shared_ptr<NSImage>& mask) {
    return NSImageKq::maskImage(image, mask);
}

std::shared_ptr<NSImage> captureImageForRect(const std::shared_ptr<NSImage>&, NSRect rect) {
    auto capture = coregraphics::CGWindowListCreateImage(rect, coregraphics::kCGWindowListOptionOnScreenOnly,
                                                         coregraphics::kCGNullWindowID,
                                                         coregraphics::kCGWindowImageDefault);
    auto bitmap = capture ? appkit::NSBitmapImageRep::initWithCGImage(*capture) : nullptr;
    if (!bitmap) return nullptr;
    auto image = NSImage::initWithSize(appkit::NSZeroSize);
    image->addRepresentation(bitmap);
    return image;
}

// Encodes the image as it draws itself, which combines its content at its current size.
std::optional<Value::Bytes> PNGRepresentationOfImage(const std::shared_ptr<NSImage>&,
                                                     const std::shared_ptr<NSImage>& image) {
    if (!image) return std::nullopt;
    auto rep = focusedPixels(image);
    return rep ? rep->PNGRepresentation() : std::nullopt;
}

void applicationDidFinishLaunching(const std::shared_ptr<NSImage>& receiver, const Value&) {
    // The whole desktop, every screen: the main screen's frame would leave the others out.
    auto capture = captureImageForRect(receiver, coregraphics::CGRectInfinite);
    if (!capture) {
        foundation::NSLog("applicationDidFinishLaunching: no screen capture", {});
        return;
    }
    const NSSize full = capture->size();
    const NSSize half = appkit::NSMakeSize(full.width / 2, full.height / 2);
    auto halved = NSImage::initWithSize(half);
    halved->lockFocus();
    capture->drawInRect(NSRect{{0, 0}, half}, NSRect{{0, 0}, full}, NSCompositingOperationSourceOver, 1.0,
                        false, Value());
    halved->unlockFocus();
    const std::string path = foundation::UserDirectories::desktop() + "/screenshot.png";
    if (!writePNG(PNGRepresentationOfImage(receiver, halved), path)) {
        foundation::NSLog("applicationDidFinishLaunching: cannot write %@", {path});
    }
}

void pdf(const std::shared_ptr<NSImage>&) {}

bool writeFocusToFile(const std::shared_ptr<NSImage>& image, const std::string& path) {
    if (!image) return false;
    auto rep = focusedPixels(image);
    return rep && writePNG(rep->PNGRepresentation(), path);
}

// Encodes the first representation's own bitmap, whereas writeFocusToFile draws the image first.
// The two can differ in pixel size when points and pixels do not match.
bool writeToFile(const std::shared_ptr<NSImage>& image, const std::string& path) {
    const auto reps = image ? image->representations() : std::vector<std::shared_ptr<appkit::NSImageRep>>{};
    auto bitmap = reps.empty() ? nullptr : reps.front()->bitmapImageRep();
    return bitmap && writePNG(bitmap->PNGRepresentation(), path);
}

// Works at the artwork's own size; there is no target to fill and no foreground.
std::shared_ptr<NSImage> artworkBackground(const std::shared_ptr<NSImage>& image) {
    auto result = composedResult(backdropOf(image));
    return result ? result : refused("artworkBackground", image);
}

// Has two outcomes: artwork whose shape is close to the target's is cropped to fill it, while
// other artwork is shown whole over a blurred backdrop made from that same fill.
std::shared_ptr<NSImage> musicArtworkWallpaper(const std::shared_ptr<NSImage>& image, NSSize size,
                                               float maxDifference) {
    auto artwork = CIImage(image);
    if (!artwork) return refused("musicArtworkWallpaper", image);
    const double iw = artwork->extent().width(), ih = artwork->extent().height();
    auto fill = resizeImageToFillSize(image, size);
    const double ri = iw / ih, rt = size.width / size.height;
    const float difference = detail::singlePrecision(rt) - detail::singlePrecision(ri);
    // The largest permitted difference is included. For a 1600 × 1000 artwork and a 1920 × 1080
    // target the ratios are 1.6 and about 1.78, so a limit of 0.2 returns the fill. Equal ratios
    // and NaN do not return here but go on to the composition.
    if (difference != 0 && !std::isnan(difference) && std::fabs(difference) <= maxDifference) return fill;
    // Fit the artwork's width when it is the wider (or the ratios cannot be compared), else its height.
    const double k = !(ri < rt) ? 1 / (iw / size.width) : 1 / (ih / size.height);
    // For a 600 × 600 artwork and a 1920 × 1080 target the height decides: k is 1 / (600 / 1080) =
    // 1.8, so the foreground becomes 1080 × 1080 and is centred with 420 free on each side.
    auto result = composedOver(backdropOf(fill), artwork, detail::singlePrecision(k), size);
    return result ? result : refused("musicArtworkWallpaper", image);
}

// The foreground has the size of its backdrop and is not scaled, so the blurred layer shows only
// through transparent parts of the artwork.
std::shared_ptr<NSImage> vistrelArtworkForSize(const std::shared_ptr<NSImage>& image, NSSize size) {
    // The fill is both backdrop and foreground: decode it once.
    auto fill = image ? CIImage(resizeImageToFillSize(image, size)) : nullptr;
    auto result = composedOver(backdropOf(fill), fill, 1.0f, size);
    return result ? result : refused("vistrelArtworkForSize", image);
}

std::shared_ptr<coreimage::CIImage> CIImage(const std::shared_ptr<NSImage>& image) {
    auto tiff = image ? image->TIFFRepresentation() : std::nullopt;
    // A missing image or a failed TIFF conversion is passed on as empty data, so callers have a
    // single result to check.
    return coreimage::CIImage::imageWithData(tiff ? *tiff : Value::Bytes{});
}

std::shared_ptr<coreimage::CIImage> ciImage(const std::shared_ptr<NSImage>& image) {
    return CIImage(image);
}

std::shared_ptr<coregraphics::CGImage> tiffRepresentationCGImage(const std::shared_ptr<NSImage>& image) {
    auto tiff = image ? image->TIFFRepresentation() : std::nullopt;
    if (!tiff) return nullptr;
    auto source = coregraphics::CGImageSource::createWithData(std::move(*tiff));
    return source ? source->createImageAtIndex(0) : nullptr;
}

}  // namespace kq
