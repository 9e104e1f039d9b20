#pragma once

#include <memory>

#include "foundation/NSObject.h"

namespace coreimage {

// A colour as Core Image takes it: sRGB components and alpha from 0 to 1.
class CIColor : public foundation::NSObject {
public:
    CIColor(double red, double green, double blue, double alpha);

    double red() const { return red_; }
    double green() const { return green_; }
    double blue() const { return blue_; }
    double alpha() const { return alpha_; }
    std::string description() const override;

private:
    double red_, green_, blue_, alpha_;
};

}  // namespace coreimage
