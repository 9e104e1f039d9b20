#include "appkit/NSColor.h"

#include <cairo.h>

#include <cstdio>

#include "appkit/NSGraphicsContext.h"

namespace appkit {

NSColor::NSColor(std::string name, double red, double green, double blue, double alpha)
    : name_(std::move(name)), red_(red), green_(green), blue_(blue), alpha_(alpha) {}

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
    return colorWithRed(red_, green_, blue_, alpha);
}

void NSColor::set() const {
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

}  // namespace appkit
