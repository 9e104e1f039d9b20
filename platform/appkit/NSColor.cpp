#include "appkit/NSColor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace appkit {

NSColor::NSColor(std::string name, double red, double green, double blue, double alpha)
    : name_(std::move(name)), red_(red), green_(green), blue_(blue), alpha_(alpha) {}

std::shared_ptr<NSColor> NSColor::colorWithRed(double red, double green, double blue, double alpha) {
    return std::make_shared<NSColor>("", red, green, blue, alpha);
}

namespace {
std::shared_ptr<NSColor> shared(const char* name, double white, double alpha) {
    return std::make_shared<NSColor>(name, white, white, white, alpha);
}
}  // namespace

std::shared_ptr<NSColor> NSColor::textColor() {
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

std::shared_ptr<NSColor> NSColor::colorWithHue(double hue, double saturation, double brightness,
                                               double alpha) {
    const double h = std::isfinite(hue) ? (hue - std::floor(hue)) * 6 : 0;
    const int sector = std::min(5, static_cast<int>(h));
    const double f = h - sector;
    const double v = brightness, p = v * (1 - saturation), q = v * (1 - saturation * f),
                 t = v * (1 - saturation * (1 - f));
    const double rgb[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    return colorWithRed(rgb[sector][0], rgb[sector][1], rgb[sector][2], alpha);
}

void NSColor::getHue(double* hue, double* saturation, double* brightness, double* alpha) const {
    const double maximum = std::max({red_, green_, blue_}), minimum = std::min({red_, green_, blue_});
    const double delta = maximum - minimum;
    double h = 0;
    if (delta > 0) {
        if (maximum == red_) {
            h = (green_ - blue_) / delta;
        } else if (maximum == green_) {
            h = 2 + (blue_ - red_) / delta;
        } else {
            h = 4 + (red_ - green_) / delta;
        }
        h /= 6;
        if (h < 0) h += 1;
    }
    if (hue) *hue = h;
    if (saturation) *saturation = maximum > 0 ? delta / maximum : 0;
    if (brightness) *brightness = maximum;
    if (alpha) *alpha = alpha_;
}

}  // namespace appkit
