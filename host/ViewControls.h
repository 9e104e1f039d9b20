#pragma once

#include <memory>
#include <vector>

#include "appkit/NSControl.h"
#include "appkit/NSView.h"

// The controls among `view` and its subviews, each view before its subviews, subviews in order;
// none for no view.
std::vector<std::shared_ptr<appkit::NSControl>> controlsInViewTree(
    const std::shared_ptr<appkit::NSView>& view);
