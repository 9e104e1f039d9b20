#pragma once

#include <memory>
#include <string>

#include "foundation/NSObject.h"

namespace coreimage {
class CIColor;
}

namespace appkit {

// A colour: red, green, blue and alpha from 0 to 1. The system's semantic colours are shared
// objects, so a control's colour can be compared with them by identity as well as by value.
class NSColor : public foundation::NSObject {
public:
    NSColor(std::string name, double red, double green, double blue, double alpha);
    static std::shared_ptr<NSColor> colorWithRed(double red, double green, double blue, double alpha);
    // Colours from hue, saturation and brightness, which the colour keeps as given (a hue of 0.5 reads
    // back as 0.5 even at brightness 0); the RGB components follow from them, the hue taken round the
    // circle. The device colour holds saturation and brightness to 0...1 for its RGB components; the
    // other does not: a brightness above 1 makes components above 1, as the platform's extended range.
    static std::shared_ptr<NSColor> colorWithDeviceHue(double hue, double saturation, double brightness,
                                                       double alpha);
    static std::shared_ptr<NSColor> colorWithHue(double hue, double saturation, double brightness,
                                                 double alpha);
    static std::shared_ptr<NSColor> redColor();
    static std::shared_ptr<NSColor> blueColor();
    // This colour with another alpha.
    std::shared_ptr<NSColor> colorWithAlphaComponent(double alpha) const;
    // Makes the colour the one the current context fills with.
    void set() const;

    // Semantic colours of text (their light-appearance values).
    static std::shared_ptr<NSColor> textColor();
    static std::shared_ptr<NSColor> labelColor();
    static std::shared_ptr<NSColor> secondaryLabelColor();
    static std::shared_ptr<NSColor> controlTextColor();
    static std::shared_ptr<NSColor> disabledControlTextColor();

    // The semantic name ("secondaryLabelColor"), or "" for a plain colour.
    const std::string& colorName() const { return name_; }
    double redComponent() const { return red_; }
    double greenComponent() const { return green_; }
    double blueComponent() const { return blue_; }
    double alphaComponent() const { return alpha_; }
    // As given to a colour made from them, or derived from the RGB components (hue 0 for greys,
    // brightness the largest component).
    double hueComponent() const { return hue_; }
    double saturationComponent() const { return saturation_; }
    double brightnessComponent() const { return brightness_; }
    // The same four at once; any pointer may be null.
    void getHue(double* hue, double* saturation, double* brightness, double* alpha) const;
    bool isEqual(const NSColor& other) const;
    std::string description() const override;

private:
    static std::shared_ptr<NSColor> colorFromHSB(double hue, double saturation, double brightness,
                                                 double alpha, bool clampedToUnit);
    std::string name_;
    double red_, green_, blue_, alpha_;
    double hue_ = 0, saturation_ = 0, brightness_ = 0;
};

// AppKit's addition to Core Image's colours.
struct CIColorNSAppKitAdditions {
    // nullptr for no colour.
    static std::shared_ptr<coreimage::CIColor> initWithColor(const std::shared_ptr<NSColor>& color);
};

}  // namespace appkit
