#include "appkit/NSCell.h"

#include <algorithm>
#include <cmath>

#include "appkit/NSControl.h"
#include "appkit/NSFont.h"

namespace appkit {

NSCell::NSCell() : font_(NSFont::systemFontOfSize(kDefaultFontSize)) {}

NSCell::~NSCell() = default;

NSSize NSCell::cellSize() const {
    const NSSize room = margins();
    NSSize text{0, 0};
    if (font_) {
        text = font_->sizeOfString(control_ ? control_->cellText() : "");
        text.height = font_->lineHeight();
    }
    return {std::ceil(text.width) + room.width,
            std::max(minimumHeight(), std::ceil(text.height) + room.height)};
}

}  // namespace appkit
