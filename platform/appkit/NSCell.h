#pragma once

#include <memory>
#include <string>

#include "appkit/NSGeometry.h"
#include "foundation/NSObject.h"

namespace appkit {

class NSControl;
class NSFont;

// How a control draws and measures its text: the font (the system font of 13 points unless set),
// whether the text scrolls instead of wrapping, and the natural size of the control's current text.
class NSCell : public foundation::NSObject {
public:
    NSCell();
    ~NSCell() override;

    // The font set, else the system font of kDefaultFontSize (looked up when first needed).
    std::shared_ptr<NSFont> font() const;
    void setFont(std::shared_ptr<NSFont> font) { font_ = std::move(font); }
    bool isScrollable() const { return scrollable_; }
    void setScrollable(bool flag) { scrollable_ = flag; }

    // The smallest size that shows the control's text on one line: the text measured in the font,
    // plus the cell's margins. Without a font, or once its control is gone, the margins alone.
    NSSize cellSize() const;
    NSControl* controlView() const { return control_; }

    static constexpr CGFloat kDefaultFontSize = 13;

protected:
    // Room around the text, and the least height.
    virtual NSSize margins() const { return {4, 4}; }
    virtual CGFloat minimumHeight() const { return 0; }

private:
    friend class NSControl;
    std::shared_ptr<NSFont> font_;
    bool scrollable_ = false;
    NSControl* control_ = nullptr;  // the control that owns the cell; cleared when it goes
};

// A push button's or a checkbox's cell: room for the bezel or the box beside the title.
class NSButtonCell : public NSCell {
public:
    explicit NSButtonCell(bool isSwitch = false) : switch_(isSwitch) {}
    void setSwitch(bool isSwitch) { switch_ = isSwitch; }

protected:
    NSSize margins() const override { return switch_ ? NSSize{22, 4} : NSSize{28, 8}; }
    CGFloat minimumHeight() const override { return switch_ ? 18 : 21; }

private:
    bool switch_;
};

}  // namespace appkit
