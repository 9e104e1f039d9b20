#pragma once

#include <string>
#include <vector>

#include "appkit/NSImage.h"

namespace orvex::test {

// What zbar reads in the pixels (each symbol's type name and text), the image first enlarged
// `magnify` times without smoothing.
struct ReadCode {
    std::string type, text;
};
std::vector<ReadCode> readCodes(const appkit::NSImage::Pixels& pixels, int magnify);

}  // namespace orvex::test
