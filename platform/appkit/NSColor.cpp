/*
 * Keeps each colour's RGB and HSB values side by side. The public constructor derives HSB from
 * RGB; colorFromHSB works the other way, lets that constructor run, then puts the caller's HSB
 * back over the derived values. Drawing, equality and the conversion to Core Image read RGB and
 * alpha, never HSB. The semantic colours are built once and shared, while the other factories
 * return a new object on each call.
 */
#include "appkit/NSColor.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "appkit/NSGraphicsContext.h"
#include "coreimage/CIColor.h"

namespace appkit {

NSColor::NSColor(std::string name, double red, double green, double blue, double alpha)
    : name_(std::move(name)), red_(red), green_(green), blue_(blue), alpha_(alpha) {
    const double largest = std::max({red, green, blue});
    const double smallest = std::min({red, green, blue});
    const double spread = largest - smallest;
    brightness_ = largest;
    // Black would divide by zero here, so it gets saturation 0.
    saturation_ = largest > 0 ? spread / largest : 0;
    if (spread > 0) {
        // The largest component picks a third of the colour circle and the other two place the hue
        // within it: (1, 0, 0.5) gives (0 - 0.5) / 1 = -0.5 sixths, about -0.083, which wraps to
        // 0.917.
        double sixths = largest == red     ? (green - blue) / spread
                        : largest == green ? 2 + (blue - red) / spread
                                           : 4 + (red - green) / spread;
        hue_ = sixths / 6;
        if (hue_ < 0) hue_ += 1;
    }
}

std::shared_ptr<NSColor> NSColor::colorFromHSB(double hue, double saturation, double brightness, double alpha,
                                               bool clampedToUnit) {
    auto finiteOrZero = [](double v) { return std::isfinite(v) ? v : 0.0; };
    // Keeps only the fraction, so 1.25 and -0.75 both become 0.25.
    const double h = finiteOrZero(hue) - std::floor(finiteOrZero(hue));
    double s = finiteOrZero(saturation), v = finiteOrZero(brightness);
    if (clampedToUnit) {
        s = std::clamp(s, 0.0, 1.0);
        v = std::clamp(v, 0.0, 1.0);
    }
    // A tiny negative hue can round h up to exactly 1, making h * 6 equal 6. The cap at 5 keeps
    // the index inside the table, and f is then 1, which gives (v, p, p), the same as hue 0.
    const double sector = std::min(std::floor(h * 6), 5.0);
    const double f = h * 6 - sector;
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    // One row for each sixth of the circle. Hue 0.5 at full saturation and brightness has sector 3
    // and f 0, so {p, q, v} is (0, 1, 1), cyan.
    const double rgb[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    const auto* c = rgb[static_cast<int>(sector)];
    auto color = std::make_shared<NSColor>("", c[0], c[1], c[2], alpha);
    // Must follow construction, which derived its own values from RGB. The arguments go in
    // unclamped: a device colour made with brightness 1.5 has components of at most 1 but reads
    // back 1.5.
    color->hue_ = hue;
    color->saturation_ = saturation;
    color->brightness_ = brightness;
    return color;
}

std::shared_ptr<NSColor> NSColor::colorWithDeviceHue(double hue, double saturation, double brightness,
                                                     double alpha) {
    return colorFromHSB(hue, saturation, brightness, alpha, true);
}

std::shared_ptr<NSColor> NSColor::colorWithHue(double hue, double saturation, double brightness,
                                               double alpha) {
    return colorFromHSB(hue, saturation, brightness, alpha, false);
}

void NSColor::getHue(double* hue, double* saturation, double* brightness, double* alpha) const {
    if (hue) *hue = hue_;
    if (saturation) *saturation = saturation_;
    if (brightness) *brightness = brightness_;
    if (alpha) *alpha = alpha_;
}

std::shared_ptr<NSColor> NSColor::colorWithRed(double red, double green, double blue, double alpha) {
    return std::make_shared<NSColor>("", red, green, blue, alpha);
}

std::shared_ptr<NSColor> NSColor::redColor() {
    return colorWithRed(1, 0, 0, 1);
}

std::shared_ptr<NSColor> NSColor::blueColor() {
    return colorWithRed(0, 0, 1, 1);
}

std::shared_ptr<NSColor> NSColor::colorWithAlphaComponent(double alpha) const {
    // A copy keeps the hue, saturation and brightness as they were given.
    auto color = std::make_shared<NSColor>(*this);
    color->alpha_ = alpha;
    return color;
}

void NSColor::set() const {
    // Does nothing when this thread has no current context. Cairo limits components to 0...1
    // itself, so extended values are cut in drawing but stay in the colour.
    if (NSGraphicsContext* context = NSGraphicsContext::currentContext()) {
        cairo_set_source_rgba(context->cairoContext(), red_, green_, blue_, alpha_);
    }
}

namespace {
std::shared_ptr<NSColor> shared(const char* name, double white, double alpha) {
    return std::make_shared<NSColor>(name, white, white, white, alpha);
}
}  // namespace

std::shared_ptr<NSColor> NSColor::textColor() {
    // Built on the first call and never destroyed, so the same object stays usable even while the
    // program exits.
    static auto* color = new std::shared_ptr<NSColor>(shared("textColor", 0.0, 1.0));
    return *color;
}

std::shared_ptr<NSColor> NSColor::labelColor() {
    static auto* color = new std::shared_ptr<NSColor>(shared("labelColor", 0.0, 0.85));
    return *color;
}

std::shared_ptr<NSColor> NSColor::secondaryLabelColor() {
    static auto* color = new std::shared_ptr<NSColor>(shared("secondaryLabelColor", 0.0, 0.5));
    return *color;
}

std::shared_ptr<NSColor> NSColor::controlTextColor() {
    static auto* color = new std::shared_ptr<NSColor>(shared("controlTextColor", 0.0, 0.85));
    return *color;
}

std::shared_ptr<NSColor> NSColor::disabledControlTextColor() {
    static auto* color = new std::shared_ptr<NSColor>(shared("disabledControlTextColor", 0.0, 0.25));
    return *color;
}

// Compares exactly and includes the name: textColor differs from an unnamed (0, 0, 0, 1), while
// two blacks made with different hues are equal.
bool NSColor::isEqual(const NSColor& other) const {
    return name_ == other.name_ && red_ == other.red_ && green_ == other.green_ && blue_ == other.blue_ &&
           alpha_ == other.alpha_;
}

std::string NSColor::description() const {
    if (!name_.empty()) return "System " + name_;
    char text[96];
    std::snprintf(text, sizeof text, "sRGB %g %g %g %g", red_, green_, blue_, alpha_);
    return text;
}

std::shared_ptr<coreimage::CIColor> CIColorNSAppKitAdditions::initWithColor(
    const std::shared_ptr<NSColor>& color) {
    if (!color) return nullptr;
    return std::make_shared<coreimage::CIColor>(color->redComponent(), color->greenComponent(),
                                                color->blueComponent(), color->alphaComponent());
}

}  // namespace appkit
