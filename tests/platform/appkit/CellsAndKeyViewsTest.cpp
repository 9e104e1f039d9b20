/*
 * Checks two pieces of the controls' behaviour: how cells measure their control's text, and the
 * order in which Tab moves between fields. Expected sizes are worked out from the font's own
 * measurements plus fixed margins, so they hold whatever font is installed. The key view test
 * compares the order before and after recalculateKeyViewLoop in a window whose fields were added
 * out of reading order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "appkit/NSButton.h"
#include "appkit/NSCell.h"
#include "appkit/NSFont.h"
#include "appkit/NSTextField.h"
#include "appkit/NSWindow.h"

using appkit::NSMakeRect;

namespace {

TEST(CellsAndKeyViewsTest, CellsMeasureTheirControlsTextInTheirFont) {
    appkit::NSButton shortButton, longButton, box;
    shortButton.setTitle("OK");
    longButton.setTitle("Save the settings now");
    box.setButtonType(appkit::NSButtonType::Switch);
    box.setTitle("OK");
    const auto font = appkit::NSFont::systemFontOfSize(appkit::NSCell::kDefaultFontSize);
    ASSERT_TRUE(font);
    // Rounded up to whole points, as the cells do, so the widths below can be compared exactly.
    const double text = std::ceil(font->sizeOfString("OK").width);
    EXPECT_EQ(text + 28, shortButton.cell()->cellSize().width);  // room for the bezel
    EXPECT_EQ(text + 22, box.cell()->cellSize().width);          // room for the box
    EXPECT_GT(longButton.cell()->cellSize().width, shortButton.cell()->cellSize().width);
    EXPECT_GE(shortButton.cell()->cellSize().height, 21);

    appkit::NSTextField field(NSMakeRect(3, 4, 500, 50));
    field.setStringValue("OK");
    field.sizeToFit();
    // The field starts at 500 x 50 and shrinks to its text plus 4 each way; the origin (3, 4)
    // stays.
    EXPECT_EQ(NSMakeRect(3, 4, text + 4, std::ceil(font->lineHeight()) + 4), field.frame());

    // Without a cell nothing measures the control, and it keeps its size.
    field.setCell(nullptr);
    field.setStringValue("A much longer text");
    field.sizeToFit();
    // Still the width of "OK", although the text is now longer.
    EXPECT_EQ(text + 4, field.frame().size.width);

    // A cell outlives its control without reading it.
    std::shared_ptr<appkit::NSCell> cell;
    {
        // The inner scope destroys the button while the cell lives on through the shared pointer.
        appkit::NSButton gone;
        gone.setTitle("Gone");
        cell = gone.cell();
    }
    EXPECT_EQ(nullptr, cell->controlView());
    // With no control there is no title to measure: the text counts as 0 and only the bezel's 28
    // remain.
    EXPECT_EQ(28, cell->cellSize().width);
}

TEST(CellsAndKeyViewsTest, TabFollowsTheKeyViewLoopTopToBottomThenLeftToRight) {
    auto window = std::make_shared<appkit::NSWindow>(NSMakeRect(0, 0, 300, 200));
    auto editable = [](appkit::NSRect frame) {
        auto f = std::make_shared<appkit::NSTextField>(frame);
        f->setEditable(true);
        return f;
    };
    auto bottom = editable(NSMakeRect(10, 10, 100, 24));
    auto topRight = editable(NSMakeRect(150, 100, 100, 24));
    auto topLeft = editable(NSMakeRect(10, 100, 100, 24));
    // Added as bottom, top right, top left, which is deliberately not the order they are read in.
    // With y upwards, the fields at 100 are above the one at 10.
    for (const auto& f : {bottom, topRight, topLeft}) window->contentView()->addSubview(f);
    window->setInitialFirstResponder(topLeft);
    window->orderFront();
    // Ordering the window front is what puts the initial first responder in place.
    EXPECT_EQ(topLeft, window->firstResponder());
    window->selectNextKeyView();  // before recalculating: the hierarchy's order
    // topLeft was added last, so the next view wraps round to the first one added.
    EXPECT_EQ(bottom, window->firstResponder());
    window->recalculateKeyViewLoop();
    // The step above moved the focus, so it is put back to give the new loop a known start.
    window->makeFirstResponder(topLeft);
    window->selectNextKeyView();
    EXPECT_EQ(topRight, window->firstResponder());
    window->selectNextKeyView();
    EXPECT_EQ(bottom, window->firstResponder());
    window->selectNextKeyView();
    EXPECT_EQ(topLeft, window->firstResponder());
    window->selectPreviousKeyView();
    // Going back from the loop's first field wraps round to its last.
    EXPECT_EQ(bottom, window->firstResponder());
    window->close();
}

}  // namespace
