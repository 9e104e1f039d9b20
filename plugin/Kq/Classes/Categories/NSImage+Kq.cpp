#include <cmath>

#include "Kq/Classes/Categories/NSImage+Kq.h"

namespace kq {

using appkit::NSRect;
using appkit::NSSize;

NSRect fillSourceRect(NSSize imageSize, NSSize targetSize) {
    const double w = imageSize.width, h = imageSize.height;
    const double W = targetSize.width, H = targetSize.height;
    const float widthRatio = static_cast<float>(W / w);
    const float heightRatio = static_cast<float>(H / h);
    double cropWidth, cropHeight;
    if (heightRatio < widthRatio) {
        cropWidth = w;
        cropHeight = std::floor(H / static_cast<double>(widthRatio));
    } else {
        cropWidth = std::floor(W / static_cast<double>(heightRatio));
        cropHeight = h;
    }
    const double x = std::floor((w - cropWidth) * 0.5);
    const double y = std::floor((h - cropHeight) * 0.5);
    return appkit::NSMakeRect(x, y, cropWidth, cropHeight);
}

std::shared_ptr<appkit::NSImage> resizeImageToFillSize(const std::shared_ptr<appkit::NSImage>& image,
                                                       NSSize size) {
    if (!image) return nullptr;
    auto resized = appkit::NSImage::initWithSize(size);
    const NSRect source = fillSourceRect(image->size(), size);
    resized->lockFocus();
    image->drawInRect(
        NSRect{{0, 0}, size}, source, appkit::NSCompositingOperationCopy, 1.0, true,
        foundation::Value(foundation::Value::Dictionary{
            {appkit::NSImageHintInterpolation, foundation::Value(appkit::NSImageInterpolationLow)}}));
    resized->unlockFocus();
    return resized;
}

double imageRatio(const std::shared_ptr<appkit::NSImage>& image) {
    if (!image) return 0.0;
    const NSSize size = image->size();
    return size.width / size.height;
}

}  // namespace kq
