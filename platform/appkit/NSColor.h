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
    // Hue, saturation and brightness from 0 to 1, taken as given: a brightness above 1 makes
    // components above 1, as the platform's extended range does.
    static std::shared_ptr<NSColor> colorWithHue(double hue, double saturation, double brightness,
                                                 double alpha);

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
    // The colour's hue (0 to 1, 0 for greys), saturation, brightness (its largest component) and alpha.
    void getHue(double* hue, double* saturation, double* brightness, double* alpha) const;
    bool isEqual(const NSColor& other) const;
    std::string description() const override;

private:
    std::string name_;
    double red_, green_, blue_, alpha_;
};

}  // namespace appkit
