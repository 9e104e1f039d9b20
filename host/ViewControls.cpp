/*
 * Walks a view tree depth first and gathers its controls into one list.
 */
#include "ViewControls.h"

namespace {

void collectControls(const std::shared_ptr<appkit::NSView>& view,
                     std::vector<std::shared_ptr<appkit::NSControl>>& out) {
    if (!view) return;
    // A control's own subviews are walked too, so controls nested inside another control come
    // right after it.
    if (auto control = std::dynamic_pointer_cast<appkit::NSControl>(view)) out.push_back(control);
    for (const auto& child : view->subviews()) collectControls(child, out);
}

}  // namespace

std::vector<std::shared_ptr<appkit::NSControl>> controlsInViewTree(
    const std::shared_ptr<appkit::NSView>& view) {
    std::vector<std::shared_ptr<appkit::NSControl>> found;
    collectControls(view, found);
    return found;
}
