#pragma once

#include <memory>
#include <optional>
#include <string>

#include "appkit/NSColor.h"
#include "appkit/NSGeometry.h"
#include "appkit/NSGraphics.h"
#include "appkit/NSImage.h"
#include "coregraphics/CGImage.h"
#include "coreimage/CIImage.h"
#include "foundation/Value.h"

namespace kq {

// A new image of exactly `size` holding the centred part of `image` that, scaled uniformly,
// covers it (aspect fill); the overhang of one axis is cut in equal halves. nullptr for no image.
std::shared_ptr<appkit::NSImage> resizeImageToFillSize(const std::shared_ptr<appkit::NSImage>& image,
                                                       appkit::NSSize size);

// The part of an image of `imageSize` (in its points, origin bottom left) that the aspect fill to
// `targetSize` draws from. The two scale ratios are held in single precision, which decides some
// crop sizes: 300 x 300 to 100 x 100 draws from (0, 0, 299, 300).
appkit::NSRect fillSourceRect(appkit::NSSize imageSize, appkit::NSSize targetSize);

// The image's width over its height (0 for no image).
double imageRatio(const std::shared_ptr<appkit::NSImage>& image);

// Rotations, counter-clockwise in degrees, about the image's centre. The first two always swap width
// and height (a quarter turn fills the canvas exactly); imageRotatedByDegreess makes the canvas large
// enough for any angle. rotateIndividualImageDeg turns the first representation at its pixel size
// (nullptr when there is none).
std::shared_ptr<appkit::NSImage> imageRotatedByDegrees(const std::shared_ptr<appkit::NSImage>& image,
                                                       double degrees);
std::shared_ptr<appkit::NSImage> rotateIndividualImageDeg(const std::shared_ptr<appkit::NSImage>& image,
                                                          float degrees);
std::shared_ptr<appkit::NSImage> imageRotatedByDegreess(const std::shared_ptr<appkit::NSImage>& image,
                                                        double degrees);

// Draws the image's centred aspect-fill crop into `rect` of the current context, computing in single
// precision.
void drawInRect(const std::shared_ptr<appkit::NSImage>& image, appkit::NSRect rect,
                appkit::NSCompositingOperation op, float fraction);
// The part of the image drawInRect draws from.
appkit::NSRect fitSourceRect(appkit::NSSize imageSize, appkit::NSSize rectSize);
// A new image of `size` holding the centred aspect fill, drawn with high interpolation; the image
// itself when its width or height is 0.
std::shared_ptr<appkit::NSImage> imageToFitSize(const std::shared_ptr<appkit::NSImage>& image,
                                                appkit::NSSize size);
std::shared_ptr<appkit::NSImage> imageCroppedToFitSize(const std::shared_ptr<appkit::NSImage>& image,
                                                       appkit::NSSize size);
// A new image of the receiver's size holding `rect` of it stretched over the whole.
std::shared_ptr<appkit::NSImage> cropImageFrame(const std::shared_ptr<appkit::NSImage>& image,
                                                appkit::NSRect rect);
// `image` stretched to `size` (the receiver plays no part); nullptr for an image that is not valid.
std::shared_ptr<appkit::NSImage> scaleImage(const std::shared_ptr<appkit::NSImage>& receiver,
                                            const std::shared_ptr<appkit::NSImage>& image,
                                            appkit::NSSize size);
// The image scaled uniformly by the smaller of the two ratios, so it fits inside `size`.
std::shared_ptr<appkit::NSImage> resizeToFit(const std::shared_ptr<appkit::NSImage>& image,
                                             appkit::NSSize size);
// `image` scaled uniformly by `factor` (the receiver plays no part).
std::shared_ptr<appkit::NSImage> resizeImage(const std::shared_ptr<appkit::NSImage>& receiver,
                                             const std::shared_ptr<appkit::NSImage>& image, double factor);

// The class methods of the image category.
struct NSImageKq {
    // The image seen through the mask's grey levels (black shows it, white hides it, grey in part);
    // the image itself (or nullptr) when either is missing; nullptr (logged) when either has no
    // pixels.
    static std::shared_ptr<appkit::NSImage> maskImage(const std::shared_ptr<appkit::NSImage>& image,
                                                      const std::shared_ptr<appkit::NSImage>& mask);
};
std::shared_ptr<appkit::NSImage> maskUsingMaskImage(const std::shared_ptr<appkit::NSImage>& image,
                                                    const std::shared_ptr<appkit::NSImage>& mask);

// What the screens show in `rect` (global screen points, origin bottom left of the main screen);
// nullptr when nothing could be captured.
std::shared_ptr<appkit::NSImage> captureImageForRect(const std::shared_ptr<appkit::NSImage>& receiver,
                                                     appkit::NSRect rect);
// PNG data of `image` read back through its focus (the receiver plays no part).
std::optional<foundation::Value::Bytes> PNGRepresentationOfImage(
    const std::shared_ptr<appkit::NSImage>& receiver, const std::shared_ptr<appkit::NSImage>& image);
// Writes a half-size capture of the main screen to "screenshot.png" in the user's desktop folder,
// replacing that file atomically.
void applicationDidFinishLaunching(const std::shared_ptr<appkit::NSImage>& receiver,
                                   const foundation::Value& notification);
void pdf(const std::shared_ptr<appkit::NSImage>& image);
// Whether the PNG data of the image (read back through its focus, or of its first representation)
// was written to the path, atomically.
bool writeFocusToFile(const std::shared_ptr<appkit::NSImage>& image, const std::string& path);
bool writeToFile(const std::shared_ptr<appkit::NSImage>& image, const std::string& path);

// Artwork wallpapers. The backdrop of an image is its blurred (radius 10), darkened (EV -3.5) copy
// of the same extent. musicArtworkWallpaper answers the aspect fill of `size` itself when the aspect
// ratios differ by a non-zero amount of at most `maxDifference`, else the artwork fitted and centred
// over the backdrop of that fill; vistrelArtworkForSize always composes, with the fill as foreground.
// Composed results hold one Core Image representation; nullptr (logged) when the artwork has no
// pixels or the size none.
std::shared_ptr<appkit::NSImage> artworkBackground(const std::shared_ptr<appkit::NSImage>& image);
std::shared_ptr<appkit::NSImage> musicArtworkWallpaper(const std::shared_ptr<appkit::NSImage>& image,
                                                       appkit::NSSize size, float maxDifference);
std::shared_ptr<appkit::NSImage> vistrelArtworkForSize(const std::shared_ptr<appkit::NSImage>& image,
                                                       appkit::NSSize size);

// The image's Core Image and Quartz images, made from its TIFF data; nullptr when it has none or it
// cannot be decoded.
std::shared_ptr<coreimage::CIImage> CIImage(const std::shared_ptr<appkit::NSImage>& image);
std::shared_ptr<coreimage::CIImage> ciImage(const std::shared_ptr<appkit::NSImage>& image);
std::shared_ptr<coregraphics::CGImage> tiffRepresentationCGImage(
    const std::shared_ptr<appkit::NSImage>& image);

}  // namespace kq
