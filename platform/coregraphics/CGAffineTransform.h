#pragma once

namespace coregraphics {

// An affine transform of y-up coordinates: (x, y) maps to (a x + c y + tx, b x + d y + ty).
struct CGAffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    bool operator==(const CGAffineTransform&) const = default;
};

inline CGAffineTransform CGAffineTransformMakeTranslation(double tx, double ty) {
    return CGAffineTransform{1, 0, 0, 1, tx, ty};
}
inline CGAffineTransform CGAffineTransformMakeScale(double sx, double sy) {
    return CGAffineTransform{sx, 0, 0, sy, 0, 0};
}

}  // namespace coregraphics
