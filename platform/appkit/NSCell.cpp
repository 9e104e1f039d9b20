/*
 * Measures a control's current text in the cell's font and adds the margins and least height that
 * subclasses override.
 */
#include "appkit/NSCell.h"

#include <algorithm>
#include <cmath>

#include "appkit/NSControl.h"
#include "appkit/NSFont.h"

namespace appkit {

NSCell::NSCell() = default;

NSCell::~NSCell() = default;

std::shared_ptr<NSFont> NSCell::font() const {
    return font_ ? font_ : NSFont::systemFontOfSize(kDefaultFontSize);
}

NSSize NSCell::cellSize() const {
    const NSSize room = margins();
    NSSize text{0, 0};
    if (auto measuring = font()) {
        text = measuring->sizeOfString(control_ ? control_->cellText() : "");
        // The line height replaces the measured one, so empty text still gets a full line. In a
        // push button, text 40.2 wide with a line height of 15.3 gives 69 x 24.
        text.height = measuring->lineHeight();
    }
    return {std::ceil(text.width) + room.width,
            std::max(minimumHeight(), std::ceil(text.height) + room.height)};
}

}  // namespace appkit
