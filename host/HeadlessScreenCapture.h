#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "appkit/NSWindow.h"
#include "quartz/CGWindowList.h"

// The library's screen capture without a display: the windows' last frames composed at their frames
// (global, origin bottom left) over black, in the rectangle asked for.
class HeadlessScreenCapture {
public:
    using WindowList = std::function<std::vector<std::shared_ptr<appkit::NSWindow>>()>;
    static quartz::CGWindowCaptureService service(WindowList windows);
};
