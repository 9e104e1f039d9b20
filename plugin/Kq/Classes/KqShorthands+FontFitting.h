#pragma once

// The largest font size at which a text fits a box.

#include <string>

#include "appkit/NSGeometry.h"

namespace kq {

// Sizes 4.0 to 128.0 of the named font, one point at a time, within the box's width less 10 points and
// its full height: the size before the first that does not fit (3.0 when even 4.0 does not), 128.0 when
// all do. With `debug`, one line per size tried on standard output: the size, the measured width and
// height, "-", and the allowed width and height ("12.0 85 15 - 190 40"). 0 for an unknown font (logged).
double fontSizeToFit(const std::string& text, const appkit::NSSize& box, const std::string& fontName,
                     bool debug);

}  // namespace kq
