#pragma once

#include <memory>
#include <string>

#include "foundation/NSObject.h"

namespace appkit {

// A colour: red, green, blue and alpha from 0 to 1. The system's semantic colours are shared
// objects, so a control's colour can be compared with them by identity as well as by value.
class NSColor : public foundation::NSObject {
public:
    NSColor(std::string name, double red, double green, double blue, double alpha);
    static std::shared_ptr<NSColor> colorWithRed(double red, double green, double blue, double alpha);
    // A colour of the device colour space from hue, saturation and brightness, kept as given (not
    // clamped: a hue of 0.5 reads back as 0.5 even at brightness 0); its RGB components follow from
    // them, with the hue taken round the circle and saturation and brightness held to 0...1.
    static std::shared_ptr<NSColor> colorWithDeviceHue(double hue, double saturation, double brightness,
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
    // As given to colorWithDeviceHue, or derived from the RGB components (hue 0 for greys).
    double hueComponent() const { return hue_; }
    double saturationComponent() const { return saturation_; }
    double brightnessComponent() const { return brightness_; }
    bool isEqual(const NSColor& other) const;
    std::string description() const override;

private:
    std::string name_;
    double red_, green_, blue_, alpha_;
    double hue_ = 0, saturation_ = 0, brightness_ = 0;
};

}  // namespace appkit
