/*
 * Turns a filter name and a set of keyed inputs into an image. Inputs are stored unchecked;
 * outputImage looks them up, falls back to a default or gives up with nullptr, and passes the
 * values on to CIRecipe, CIImage or CICodeGenerator. The result is built anew on each call and not
 * kept, so a later setValue shows only in images asked for afterwards.
 */
#include "coreimage/CIFilter.h"

#include <array>
#include <cmath>

#include "coregraphics/CGGeometry.h"
#include "coreimage/CICodeGenerator.h"
#include "coreimage/CIColor.h"
#include "coreimage/CIRecipe.h"
#include "coreimage/CIVector.h"

namespace coreimage {

namespace {

// A new filter needs its name here and a branch in outputImage; with the name alone it can be
// created but gives no image.
constexpr std::array<const char*, 8> kFilterNames = {"CIGaussianBlur",          "CIExposureAdjust",
                                                     "CILanczosScaleTransform", "CICrop",
                                                     "CISourceOverCompositing", "CIConstantColorGenerator",
                                                     "CIQRCodeGenerator",       "CICode128BarcodeGenerator"};

std::shared_ptr<CIImage> wrapped(std::shared_ptr<const CIRecipe> recipe) {
    return recipe ? std::make_shared<CIImage>(std::move(recipe)) : nullptr;
}

// The bitmap is marked for nearest sampling, so a later transform enlarges the code with hard
// module edges instead of blurred ones.
std::shared_ptr<CIImage> codeImage(std::optional<coregraphics::RGBAPixels> pixels) {
    return pixels ? wrapped(CIRecipe::bitmap(std::move(*pixels), true)) : nullptr;
}

}  // namespace

std::shared_ptr<CIFilter> CIFilter::filterWithName(const std::string& name) {
    for (const char* known : kFilterNames) {
        // The constructor is private, which std::make_shared cannot reach, hence the plain new.
        if (name == known) return std::shared_ptr<CIFilter>(new CIFilter(name));
    }
    return nullptr;
}

std::shared_ptr<CIFilter> CIFilter::filterWithName(const std::string& name,
                                                   const foundation::Value::Dictionary& parameters) {
    auto filter = filterWithName(name);
    if (filter) {
        for (const auto& [key, value] : parameters) filter->setValue(value, key);
    }
    return filter;
}

void CIFilter::setValue(const foundation::Value& value, const std::string& key) {
    if (value.isNil()) {
        inputs_.erase(key);
    } else {
        inputs_[key] = value;
    }
}

foundation::Value CIFilter::valueForKey(const std::string& key) const {
    // Reading this key builds the output again each time. An input stored under the same key could
    // never be read back.
    if (key == kCIOutputImageKey) return foundation::Value(outputImage());
    auto it = inputs_.find(key);
    return it == inputs_.end() ? foundation::Value() : it->second;
}

double CIFilter::number(const std::string& key, double fallback) const {
    auto it = inputs_.find(key);
    auto n = it == inputs_.end() ? std::nullopt : it->second.number();
    // A missing input, one without a number, NaN and infinity all give the fallback, so callers
    // need to check only the range.
    return n && std::isfinite(*n) ? *n : fallback;
}

std::shared_ptr<CIImage> CIFilter::image(const std::string& key) const {
    auto it = inputs_.find(key);
    return it == inputs_.end() ? nullptr : it->second.objectAs<CIImage>();
}

std::shared_ptr<CIImage> CIFilter::outputImage() const {
    // The generators come first because they have no input image; the filters further down all
    // stop without one.
    if (name_ == "CIConstantColorGenerator") {
        auto it = inputs_.find(kCIInputColorKey);
        auto color = it == inputs_.end() ? nullptr : it->second.objectAs<CIColor>();
        return color ? CIImage::imageWithColor(*color) : nullptr;
    }
    if (name_ == "CIQRCodeGenerator" || name_ == "CICode128BarcodeGenerator") {
        auto it = inputs_.find("inputMessage");
        auto bytes = it == inputs_.end() ? nullptr : it->second.bytes();
        if (!bytes) return nullptr;
        if (name_ == "CIQRCodeGenerator") {
            auto level = valueForKey("inputCorrectionLevel").string().value_or("M");
            // A level that is not exactly one character goes on as '?': "H" passes 'H', "high"
            // passes '?'.
            return codeImage(CICodeGenerator::qrCode(*bytes, level.size() == 1 ? level[0] : '?'));
        }
        const double height = number("inputBarcodeHeight", 32), quiet = number("inputQuietSpace", 7);
        // Checked before rounding, so both values fit an int and a height of 0.7 is refused, not
        // rounded up to 1.
        if (!(height >= 1 && height <= 4096 && quiet >= 0 && quiet <= 1000)) return nullptr;
        return codeImage(CICodeGenerator::code128(*bytes, static_cast<int>(std::lround(height)),
                                                  static_cast<int>(std::lround(quiet))));
    }
    auto input = image(kCIInputImageKey);
    if (!input) return nullptr;
    if (name_ == "CIGaussianBlur")
        return wrapped(CIRecipe::gaussianBlur(input->recipe(), number(kCIInputRadiusKey, 10)));
    if (name_ == "CIExposureAdjust")
        return wrapped(CIRecipe::exposure(input->recipe(), number(kCIInputEVKey, 0)));
    if (name_ == "CILanczosScaleTransform") {
        return wrapped(CIRecipe::lanczos(input->recipe(), number(kCIInputScaleKey, 1),
                                         number(kCIInputAspectRatioKey, 1)));
    }
    if (name_ == "CICrop") {
        auto it = inputs_.find("inputRectangle");
        auto vector = it == inputs_.end() ? nullptr : it->second.objectAs<CIVector>();
        // Without a rectangle the crop is infinite and leaves the input as it is.
        return wrapped(
            CIRecipe::crop(input->recipe(), vector ? vector->CGRectValue() : coregraphics::CGRectInfinite));
    }
    if (name_ == "CISourceOverCompositing") {
        auto background = image(kCIInputBackgroundImageKey);
        return background ? wrapped(CIRecipe::sourceOver(input->recipe(), background->recipe())) : nullptr;
    }
    return nullptr;
}

std::string CIFilter::description() const {
    return "<CIFilter " + name_ + ">";
}

}  // namespace coreimage
