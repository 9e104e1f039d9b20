#pragma once

#include <map>
#include <memory>
#include <string>

#include "coreimage/CIImage.h"
#include "foundation/NSObject.h"
#include "foundation/Value.h"

namespace coreimage {

inline constexpr const char* kCIInputImageKey = "inputImage";
inline constexpr const char* kCIInputBackgroundImageKey = "inputBackgroundImage";
inline constexpr const char* kCIInputScaleKey = "inputScale";
inline constexpr const char* kCIInputAspectRatioKey = "inputAspectRatio";
inline constexpr const char* kCIInputColorKey = "inputColor";
inline constexpr const char* kCIInputRadiusKey = "inputRadius";
inline constexpr const char* kCIInputEVKey = "inputEV";
inline constexpr const char* kCIOutputImageKey = "outputImage";

// A named filter with its inputs set by key. The filters: "CIGaussianBlur", "CIExposureAdjust",
// "CILanczosScaleTransform", "CICrop", "CISourceOverCompositing", "CIConstantColorGenerator",
// "CIQRCodeGenerator" and "CICode128BarcodeGenerator".
class CIFilter : public foundation::NSObject {
public:
    // nullptr for a name no filter has.
    static std::shared_ptr<CIFilter> filterWithName(const std::string& name);
    static std::shared_ptr<CIFilter> filterWithName(const std::string& name,
                                                    const foundation::Value::Dictionary& parameters);

    const std::string& name() const { return name_; }
    // A nil value takes the input back to its default.
    void setValue(const foundation::Value& value, const std::string& key);
    // An input, or under kCIOutputImageKey the output image.
    foundation::Value valueForKey(const std::string& key) const;
    // The filter's result; nullptr when an input it needs is missing or unusable.
    std::shared_ptr<CIImage> outputImage() const;

    std::string description() const override;

private:
    explicit CIFilter(std::string name) : name_(std::move(name)) {}
    double number(const std::string& key, double fallback) const;
    std::shared_ptr<CIImage> image(const std::string& key) const;

    std::string name_;
    std::map<std::string, foundation::Value> inputs_;
};

}  // namespace coreimage
