/*
 * Turns a text into a QR or Code 128 image by running a Core Image generator filter and wrapping
 * its output in a platform image. The public functions pick the filter and encoding, get the code
 * from generated and pass it through imageOf. A null pointer from either step means failure, which
 * qrCode and barcode hand on and qrCodes replaces with an empty image.
 */
#include "Kq/Classes/KqString.h"

#include "appkit/NSCIImageRep.h"
#include "coregraphics/CGAffineTransform.h"
#include "coreimage/CIFilter.h"
#include "foundation/NSStringEncoding.h"
#include "foundation/SystemLog.h"

namespace kq {

namespace {

// The generator's image of the text's bytes in the encoding; nullptr when it gives none.
std::shared_ptr<coreimage::CIImage> generated(const char* filterName, const std::string& text,
                                              foundation::NSStringEncoding encoding) {
    auto message = foundation::dataUsingEncoding(text, encoding);
    auto filter = coreimage::CIFilter::filterWithName(filterName);
    if (!filter) return nullptr;
    // A text the encoding cannot hold sets an empty value as the message, so the failure surfaces
    // as a missing output image.
    filter->setValue(message ? foundation::Value::data(std::move(*message)) : foundation::Value(),
                     "inputMessage");
    return filter->outputImage();
}

std::shared_ptr<appkit::NSImage> imageOf(std::shared_ptr<coreimage::CIImage> code) {
    auto rep = appkit::NSCIImageRep::imageRepWithCIImage(std::move(code));
    if (!rep) return nullptr;
    // The size comes from the representation, so a code scaled beforehand gives an equally
    // enlarged image.
    auto image = appkit::NSImage::initWithSize(rep->size());
    image->addRepresentation(rep);
    return image;
}

}  // namespace

std::shared_ptr<appkit::NSImage> qrCode(const std::string& text, float scale) {
    auto code = generated("CIQRCodeGenerator", text, foundation::NSISOLatin1StringEncoding);
    if (!code) return nullptr;
    const auto factor = static_cast<double>(scale);
    // Scaling precedes the wrapping: a code 25 units wide with a factor of 8 becomes 200 wide.
    auto scaled = code->imageByApplyingTransform(coregraphics::CGAffineTransformMakeScale(factor, factor));
    // A non-null image from imageOf holds one representation, which the front() below relies on.
    auto image = scaled ? imageOf(std::move(scaled)) : nullptr;
    // A scale past what a bitmap may hold leaves an image that can never be drawn: none instead.
    if (image && image->representations().front()->pixelsWide() == 0) {
        foundation::NSLog("qrCode: a code scaled by %@ is too large to draw", {std::to_string(factor)});
        return nullptr;
    }
    return image;
}

std::shared_ptr<appkit::NSImage> qrCodes(const std::string& text) {
    auto code = generated("CIQRCodeGenerator", text, foundation::NSISOLatin1StringEncoding);
    auto image = code ? imageOf(std::move(code)) : nullptr;
    // Callers get an image object even when generation or wrapping fails.
    return image ? image : appkit::NSImage::initWithSize(appkit::NSZeroSize);
}

std::shared_ptr<appkit::NSImage> barcode(const std::string& text) {
    if (text.empty()) return nullptr;
    auto code = generated("CICode128BarcodeGenerator", text, foundation::NSASCIIStringEncoding);
    return code ? imageOf(std::move(code)) : nullptr;
}

}  // namespace kq
