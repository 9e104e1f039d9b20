#pragma once

#include "appkit/NSGeometry.h"
#include "coregraphics/CGAffineTransform.h"

namespace appkit {

// A 2D affine transform. Each call puts its operation before the ones already in the transform, so
// a point goes through the last call first: translate a, rotate, translate b maps p to a + R(p + b).
class NSAffineTransform {
public:
    NSAffineTransform() = default;

    void translateXBy(CGFloat x, CGFloat y);
    // Counter-clockwise in y-up coordinates.
    void rotateByDegrees(CGFloat angle);
    void scaleBy(CGFloat scale);
    void scaleXBy(CGFloat sx, CGFloat sy);

    NSPoint transformPoint(NSPoint point) const;
    // Appends the transform to the current context's, so what is drawn next goes through it.
    void concat() const;

    const coregraphics::CGAffineTransform& transformStruct() const { return m_; }

private:
    coregraphics::CGAffineTransform m_;
};

}  // namespace appkit
