/*
 * Packs four doubles into a shared object without setters, so that a rectangle can travel as x, y,
 * width and height and be read back with CGRectValue().
 */
#pragma once

#include <memory>

#include "coregraphics/CGGeometry.h"
#include "foundation/NSObject.h"

namespace coreimage {

// Up to four numbers; a rectangle is (x, y, width, height).
class CIVector : public foundation::NSObject {
public:
    CIVector(double x, double y, double z, double w) : x_(x), y_(y), z_(z), w_(w) {}
    static std::shared_ptr<CIVector> vectorWithX(double x, double y, double z, double w) {
        return std::make_shared<CIVector>(x, y, z, w);
    }
    static std::shared_ptr<CIVector> vectorWithCGRect(coregraphics::CGRect r) {
        return vectorWithX(r.minX(), r.minY(), r.width(), r.height());
    }
    double X() const { return x_; }
    double Y() const { return y_; }
    double Z() const { return z_; }
    double W() const { return w_; }
    // Reads the numbers in the order vectorWithCGRect() stored them: (10, 20, 30, 40) gives origin
    // (10, 20) and size 30 by 40.
    coregraphics::CGRect CGRectValue() const { return coregraphics::CGRectMake(x_, y_, z_, w_); }
    std::string description() const override;

private:
    double x_, y_, z_, w_;
};

}  // namespace coreimage
