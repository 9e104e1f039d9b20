/*
 * Stores four colour components unclamped and prints them as text.
 */
#include "coreimage/CIColor.h"

#include <cstdio>

namespace coreimage {

CIColor::CIColor(double red, double green, double blue, double alpha)
    : red_(red), green_(green), blue_(blue), alpha_(alpha) {}

std::string CIColor::description() const {
    char buffer[96];
    // %g drops trailing zeros, so 0.50 prints as 0.5.
    std::snprintf(buffer, sizeof buffer, "%g %g %g %g", red_, green_, blue_, alpha_);
    return buffer;
}

}  // namespace coreimage
