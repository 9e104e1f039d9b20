#pragma once

#include "appkit/NSGeometry.h"
#include "appkit/NSGraphics.h"

struct _cairo;

namespace appkit {

// A drawing destination: a Cairo context whose user space is in points, origin bottom left (or top
// left when flipped). The current context is per thread, as the platform keeps it.
class NSGraphicsContext {
public:
    // Takes a reference on the Cairo context; its transformation must already map points to pixels.
    NSGraphicsContext(_cairo* cairoContext, NSSize size, bool flipped = false);
    ~NSGraphicsContext();
    NSGraphicsContext(const NSGraphicsContext&) = delete;
    NSGraphicsContext& operator=(const NSGraphicsContext&) = delete;

    _cairo* cairoContext() const { return cairo_; }
    NSSize size() const { return size_; }
    bool isFlipped() const { return flipped_; }
    NSImageInterpolation imageInterpolation() const { return interpolation_; }
    void setImageInterpolation(NSImageInterpolation interpolation) { interpolation_ = interpolation; }

    void saveGraphicsState();
    void restoreGraphicsState();

    // The context drawing goes to on this thread, or nullptr.
    static NSGraphicsContext* currentContext();
    static void setCurrentContext(NSGraphicsContext* context);

    // Makes a context current for a scope and restores the previous one afterwards.
    class CurrentScope {
    public:
        explicit CurrentScope(NSGraphicsContext* context) : previous_(currentContext()) {
            setCurrentContext(context);
        }
        ~CurrentScope() { setCurrentContext(previous_); }
        CurrentScope(const CurrentScope&) = delete;
        CurrentScope& operator=(const CurrentScope&) = delete;

    private:
        NSGraphicsContext* previous_;
    };

private:
    _cairo* cairo_;
    NSSize size_;
    bool flipped_;
    NSImageInterpolation interpolation_ = NSImageInterpolationDefault;
};

}  // namespace appkit
