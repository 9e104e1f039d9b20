/*
 * Checks how views join and leave a tree, how a window reaches the views under it, and how drawing
 * and closing work. Probe views count their draws and window moves and paint one flat colour, so a
 * test can read the outcome from counters or from the pixels of the window's snapshot. The manual
 * run loop decides when a requested display happens. Two delegates cover closing, one only
 * watching and one owning the window.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include <memory>

#include "appkit/NSGraphicsContext.h"
#include "appkit/NSImage.h"
#include "appkit/NSView.h"
#include "appkit/NSWindow.h"
#include "support/ManualRunLoop.h"

using appkit::NSMakeRect;
using appkit::NSView;
using appkit::NSWindow;

namespace {

// Counts its moves between windows and fills itself with one colour.
class ProbeView : public NSView {
public:
    ProbeView(appkit::NSRect frame, double r, double g, double b) : NSView(frame), r_(r), g_(g), b_(b) {}
    // Paints just the rectangle it is asked for and counts the call, which is how the tests tell
    // one display from two.
    void drawRect(appkit::NSRect dirty, appkit::NSGraphicsContext& context) override {
        ++draws;
        cairo_t* cr = context.cairoContext();
        cairo_set_source_rgb(cr, r_, g_, b_);
        cairo_rectangle(cr, dirty.origin.x, dirty.origin.y, dirty.size.width, dirty.size.height);
        cairo_fill(cr);
    }
    // Runs for leaving a window as well as for joining one, so a round trip counts 2.
    void viewDidMoveToWindow() override { ++moves; }
    int draws = 0, moves = 0;

private:
    double r_, g_, b_;
};

std::shared_ptr<ProbeView> probe(appkit::NSRect frame, double r = 0, double g = 0, double b = 0) {
    return std::make_shared<ProbeView>(frame, r, g, b);
}

// Pixels are four bytes each, in rows from the top without gaps. In an image 40 wide, (5, 25)
// starts at byte (25 * 40 + 5) * 4 = 4020. The point has to lie inside the image, as nothing here
// checks it.
std::array<int, 4> pixelAt(const appkit::NSImage::Pixels& p, int x, int y) {
    const auto* q = &p.rgba[(static_cast<std::size_t>(y) * p.width + x) * 4];
    return {q[0], q[1], q[2], q[3]};
}

class NSViewTest : public ::testing::Test {
protected:
    orvex::test::ManualRunLoop run;
};

TEST_F(NSViewTest, AddSubviewMovesTheViewAndRefusesCycles) {
    auto a = probe(NSMakeRect(0, 0, 10, 10)), b = probe(NSMakeRect(0, 0, 10, 10)),
         c = probe(NSMakeRect(0, 0, 5, 5));
    a->addSubview(c);
    // A view has one superview at most, so adding c to b also takes it out of a.
    b->addSubview(c);
    EXPECT_TRUE(a->subviews().empty());
    ASSERT_EQ(b->subviews().size(), 1u);
    EXPECT_EQ(b->subviews()[0], c);
    EXPECT_EQ(c->superview(), b);

    // Adding an ancestor under its own descendant, or a view to itself, changes nothing.
    c->addSubview(b);
    c->addSubview(c);
    EXPECT_TRUE(c->subviews().empty());
    // The refused call must not leave b half attached: it is still a root, and c is still its
    // subview.
    EXPECT_EQ(b->superview(), nullptr);

    c->removeFromSuperview();
    EXPECT_TRUE(b->subviews().empty());
    EXPECT_EQ(c->superview(), nullptr);
    c->removeFromSuperview();  // no superview: nothing happens
}

TEST_F(NSViewTest, WindowReachesTheWholeSubtreeAndLeavesWithIt) {
    auto window = std::make_shared<NSWindow>(NSMakeRect(0, 0, 40, 30));
    auto parent = probe(NSMakeRect(0, 0, 20, 20)), child = probe(NSMakeRect(0, 0, 5, 5));
    parent->addSubview(child);
    EXPECT_EQ(child->window(), nullptr);
    // Joining a parent that has no window is not a move between windows, so nothing is counted
    // yet.
    EXPECT_EQ(child->moves, 0);

    window->contentView()->addSubview(parent);
    EXPECT_EQ(parent->window(), window);
    EXPECT_EQ(child->window(), window);
    // Only the parent was added to the window, yet the child is told too, and just once.
    EXPECT_EQ(child->moves, 1);

    parent->removeFromSuperview();
    EXPECT_EQ(child->window(), nullptr);
    EXPECT_EQ(child->moves, 2);

    // A content view fills the window, also after the window is resized.
    auto content = probe(NSMakeRect(5, 5, 1, 1));
    window->setContentView(content);
    EXPECT_EQ(content->window(), window);
    // The frame the view was made with, (5, 5, 1, 1), is replaced by the window's full size at its
    // origin.
    EXPECT_EQ(content->frame(), NSMakeRect(0, 0, 40, 30));
    window->setFrame(NSMakeRect(0, 0, 80, 60), false);
    EXPECT_EQ(content->frame(), NSMakeRect(0, 0, 80, 60));
}

TEST_F(NSViewTest, DisplayDrawsBackToFrontWithTheOriginBottomLeft) {
    auto window = std::make_shared<NSWindow>(NSMakeRect(0, 0, 40, 30));
    // There is no snapshot until the first display.
    EXPECT_EQ(window->snapshot(), nullptr);
    // The two overlap where x runs from 10 to 19, which is where the order of drawing shows.
    auto red = probe(NSMakeRect(0, 0, 20, 10), 1, 0, 0), blue = probe(NSMakeRect(10, 0, 20, 10), 0, 0, 1);
    window->contentView()->addSubview(red);
    window->contentView()->addSubview(blue);
    window->display();
    ASSERT_NE(window->snapshot(), nullptr);
    auto pixels = window->snapshot()->rgbaPixels();
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->width, 40);
    EXPECT_EQ(pixels->height, 30);
    // Bottom rows (y 0..9 from the bottom are rows 20..29 from the top).
    EXPECT_EQ(pixelAt(*pixels, 5, 25), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(*pixels, 15, 25), (std::array<int, 4>{0, 0, 255, 255}));  // the later view is on top
    // Blue ends at x = 30, so 35 is bare background, opaque black. The point (5, 5) below is near
    // the top, above both views.
    EXPECT_EQ(pixelAt(*pixels, 35, 25), (std::array<int, 4>{0, 0, 0, 255}));
    EXPECT_EQ(pixelAt(*pixels, 5, 5), (std::array<int, 4>{0, 0, 0, 255}));
}

TEST_F(NSViewTest, VisibleWindowDisplaysOnTheNextTurnAfterAViewAsks) {
    auto window = std::make_shared<NSWindow>(NSMakeRect(0, 0, 8, 8));
    auto view = probe(NSMakeRect(0, 0, 8, 8));
    window->contentView()->addSubview(view);
    // The window has not been ordered front, so the turn draws nothing, but the request is kept
    // and the frame stays dirty until it can be shown.
    run.runDue();
    EXPECT_EQ(view->draws, 0);  // not on screen yet
    EXPECT_TRUE(window->isFrameDirty());

    window->orderFront();
    run.runDue();
    EXPECT_EQ(view->draws, 1);
    EXPECT_FALSE(window->isFrameDirty());
    run.advance(1.0);
    EXPECT_EQ(view->draws, 1);  // nothing asked: nothing drawn

    // Two requests before the same turn become one draw, taking the count from 1 to 2 and not to
    // 3.
    view->setNeedsDisplay(true);
    view->setNeedsDisplay(true);
    EXPECT_TRUE(window->isFrameDirty());
    run.runDue();
    EXPECT_EQ(view->draws, 2);  // once per turn
}

class ClosingDelegate : public appkit::NSWindowDelegate {
public:
    void windowWillClose(const foundation::Value& notification) override {
        ++closes;
        // The name is optional. A missing one becomes an empty string, which fails the comparison
        // in the test.
        sawName = notification["name"].string().value_or("");
    }
    int closes = 0;
    std::string sawName;
};

TEST_F(NSViewTest, CloseTellsTheWeaklyHeldDelegate) {
    auto window = std::make_shared<NSWindow>(NSMakeRect(0, 0, 8, 8));
    auto delegate = std::make_shared<ClosingDelegate>();
    window->setDelegate(delegate);
    window->orderFront();
    EXPECT_TRUE(window->isVisible());
    window->close();
    EXPECT_EQ(delegate->closes, 1);
    EXPECT_EQ(delegate->sawName, "NSWindowWillCloseNotification");
    EXPECT_FALSE(window->isVisible());

    // The test drops the only strong reference it has. If the window held one too, the weak
    // pointer would not expire.
    std::weak_ptr<ClosingDelegate> weak = delegate;
    delegate.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(window->delegate(), nullptr);
    // Closing with the delegate gone has to pass without a call to it.
    window->close();
}

// Owns its window and lets it go when it closes, as a sheet's controller does.
class OwningDelegate : public appkit::NSWindowDelegate {
public:
    // Lets go of the window while its close() is still running, so close() has to keep the window
    // alive until it is done.
    void windowWillClose(const foundation::Value&) override { window.reset(); }
    std::shared_ptr<NSWindow> window;
};

TEST_F(NSViewTest, CloseOutlivesADelegateThatLetsGoOfTheWindow) {
    auto delegate = std::make_shared<OwningDelegate>();
    delegate->window = std::make_shared<NSWindow>(NSMakeRect(0, 0, 8, 8));
    // Watches the window without owning it, so the delegate's pointer is the only one the test
    // holds.
    std::weak_ptr<NSWindow> weak = delegate->window;
    delegate->window->setDelegate(delegate);
    delegate->window->orderFront();
    delegate->window->close();
    // The window outlives the call but not for longer: nothing else may keep it once close() has
    // returned.
    EXPECT_TRUE(weak.expired());
}

}  // namespace
