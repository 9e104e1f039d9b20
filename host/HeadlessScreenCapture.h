#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "appkit/NSWindow.h"
#include "coregraphics/CGWindowList.h"

// The library's screen capture without a display: the windows' last frames composed at their frames
// (global, origin bottom left) over black, in the rectangle asked for.
class HeadlessScreenCapture {
public:
    using WindowList = std::function<std::vector<std::shared_ptr<appkit::NSWindow>>()>;
    static coregraphics::CGWindowCaptureService service(WindowList windows);
};
