/*
 * Exercises the shorthands for controls, menus, table selections, appearance, view images, labels
 * and held modifier keys. The tests build their own views and controls, but the system appearance
 * and the event input state are shared by the whole process. The tests that change those two set
 * them to Aqua and to null before they end, so later tests don't inherit a dark system or held
 * keys.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include "Kq/Classes/KqShorthands.h"
#include "appkit/NSAppearance.h"
#include "appkit/NSButton.h"
#include "appkit/NSColor.h"
#include "appkit/NSEventInputState.h"
#include "appkit/NSGraphicsContext.h"
#include "appkit/NSImage.h"
#include "appkit/NSMenu.h"
#include "appkit/NSMenuItem.h"
#include "appkit/NSPDFImageRep.h"
#include "appkit/NSPopUpButton.h"
#include "appkit/NSSegmentedControl.h"
#include "appkit/NSTableView.h"
#include "appkit/NSTableViewDataSource.h"
#include "appkit/NSTextField.h"
#include "foundation/NSProcessInfo.h"
#include "support/SystemVersion.h"

using appkit::NSMakeRect;

namespace {

using orvex::test::SystemVersion;

TEST(KqShorthandsControlsTest, CheckStatesReadAsFlagsAndMixedReadsOff) {
    appkit::NSButton box;
    box.setButtonType(appkit::NSButtonType::Switch);
    // A check box has three states and a flag has two: just On reads as true. Mixed is nonzero in
    // AppKit, so a plain test for nonzero would give the wrong answer here.
    box.setState(appkit::NSControlStateValueMixed);
    EXPECT_FALSE(kq::stateBoolValue(box));
    kq::setStateBoolValue(box, false);
    EXPECT_EQ(appkit::NSControlStateValueOff, box.state());
    kq::setStateBoolValue(box, true);
    EXPECT_TRUE(kq::stateBoolValue(box));
    appkit::NSMenuItem item("Show", "", "");
    item.setState(appkit::NSControlStateValueMixed);
    EXPECT_FALSE(kq::stateBoolValue(item));
    kq::setStateBoolValue(item, true);
    EXPECT_EQ(appkit::NSControlStateValueOn, item.state());
    EXPECT_EQ(1, kq::stateValue(true));
    EXPECT_EQ(0, kq::stateValue(false));
}

TEST(KqShorthandsControlsTest, PopUpItemsKeepRepeatedTitlesAndCarryIdentifiers) {
    appkit::NSPopUpButton popup;
    // Adding the second A removes the first one, which leaves B in front.
    popup.addItemsWithTitles({"A", "B", "A"});
    EXPECT_EQ((std::vector<std::string>{"B", "A"}), popup.itemTitles());  // the platform's own drops repeats
    popup.removeAllItems();
    kq::addItems(popup, std::vector<std::string>{"A", "B", "A"});
    kq::addItem(popup, "B");
    EXPECT_EQ((std::vector<std::string>{"A", "B", "A", "B"}), popup.itemTitles());

    appkit::NSPopUpButton mapped;
    // Titles pair with identifiers by position. The third identifier has no title, so blue shows
    // its identifier instead.
    kq::addItems(mapped, {"red", "green", "blue"}, std::vector<std::string>{"Red", "Green"});
    // Here titles are looked up by identifier, and the items keep the order of the identifier
    // list, not the sorted order of the map. With no entry for pink, the identifier is the title.
    kq::addItems(mapped, {"pink", "grey"}, std::map<std::string, std::string>{{"grey", "Grey"}});
    // A repeated identifier is accepted, which sets up the choice between two matches further
    // down.
    kq::addItem(mapped, "Second red", "red");
    EXPECT_EQ((std::vector<std::string>{"Red", "Green", "blue", "pink", "Grey", "Second red"}),
              mapped.itemTitles());
    std::vector<std::string> identifiers;
    for (const auto& item : mapped.itemArray()) identifiers.push_back(item->identifier());
    EXPECT_EQ((std::vector<std::string>{"red", "green", "blue", "pink", "grey", "red"}), identifiers);

    // The natural calls, braced lists and all.
    appkit::NSPopUpButton braced;
    kq::addItems(braced, {"a"}, {"T"});
    kq::addItems(braced, {"b", "c"});
    // The inner braces could also build one string from a pair of pointers, which would suit a
    // list of titles. This checks that the map overload is taken.
    kq::addItems(braced, {"d"}, {{"d", "D"}});
    EXPECT_EQ((std::vector<std::string>{"T", "b", "c", "D"}), braced.itemTitles());

    kq::selectItem(mapped, "blue");
    EXPECT_EQ(2, mapped.indexOfSelectedItem());
    kq::selectItem(mapped, "red");  // the first of the two
    EXPECT_EQ(0, mapped.indexOfSelectedItem());
    // Neither an unknown identifier nor an empty one clears or moves the selection, so index 0
    // stays.
    kq::selectItem(mapped, "none");
    kq::selectItem(mapped, "");  // items without an identifier are passed over
    EXPECT_EQ(0, mapped.indexOfSelectedItem());

    appkit::NSPopUpButton menuless;
    // Without a menu there is nowhere to put items, and both calls must then do nothing.
    menuless.setMenu(nullptr);
    kq::addItem(menuless, "A", "a");
    kq::addItems(menuless, std::vector<std::string>{"B"});
    EXPECT_EQ(0, menuless.numberOfItems());
}

TEST(KqShorthandsControlsTest, SegmentsAndTableSelectionsAreKept) {
    appkit::NSSegmentedControl segments;
    segments.setSegmentCount(3);
    kq::selectSegment(segments, 2);
    EXPECT_TRUE(segments.isSelectedForSegment(2));
    EXPECT_EQ(2, segments.selectedSegment());

    // The row count can be changed, so the test can shrink the table between two reloads. Cell
    // values play no part and stay empty.
    struct Rows : appkit::NSTableViewDataSource {
        long count = 10;
        long numberOfRowsInTableView(appkit::NSTableView&) override { return count; }
        foundation::Value tableView(appkit::NSTableView&, const std::shared_ptr<appkit::NSTableColumn>&,
                                    long) override {
            return {};
        }
    };
    auto rows = std::make_shared<Rows>();
    auto table = std::make_shared<appkit::NSTableView>();
    table->setDataSource(rows);
    table->reloadData();
    table->selectRowIndexes({2, 7}, false);
    rows->count = 5;  // row 7 is gone after the reload
    // With five rows the valid indexes are 0 to 4, so of the saved selection 2 and 7 just 2 can be
    // selected again.
    kq::reloadDataKeepingSelection(*table);
    EXPECT_EQ((appkit::NSIndexSet{2}), table->selectedRowIndexes());
}

TEST(KqShorthandsControlsTest, AppearancePredicatesOnBothSidesOfMojave) {
    auto dark = appkit::NSAppearance::appearanceNamed(appkit::NSAppearanceNameDarkAqua);
    auto vibrantDark = appkit::NSAppearance::appearanceNamed(appkit::NSAppearanceNameVibrantDark);
    auto parent = std::make_shared<appkit::NSView>(NSMakeRect(0, 0, 10, 10));
    auto child = std::make_shared<appkit::NSView>(NSMakeRect(0, 0, 5, 5));
    parent->addSubview(child);
    struct Case {
        foundation::NSOperatingSystemVersion version;
        std::shared_ptr<appkit::NSAppearance> appearance;
        bool aqua, dark;
    };
    const Case cases[] = {
        {{10, 14, 0}, nullptr, true, false},     // the system's: light unless the host chose dark
        {{10, 14, 0}, dark, false, true},        // inherited from the superview
        {{14, 0, 0}, vibrantDark, false, true},  // the best match of a dark kin is dark
        {{10, 13, 6}, dark, true, false},        // before dark mode every view is light
    };
    // The appearance is set on the parent while the questions go to the child, so an answer has to
    // come up through the superview.
    for (const auto& c : cases) {
        SystemVersion version(c.version);
        parent->setAppearance(c.appearance);
        EXPECT_EQ(c.aqua, kq::isAqua(*child));
        EXPECT_EQ(c.dark, kq::isDarkAqua(*child));
        EXPECT_EQ(c.dark, kq::isAppearanceDarkAqua(*child));
    }
    SystemVersion sonoma({14, 0, 0});
    parent->setAppearance(nullptr);
    // With the parent's appearance cleared nothing in the view chain decides, and the system's
    // choice shows through.
    appkit::NSAppearance::setSystemAppearanceName(appkit::NSAppearanceNameDarkAqua);
    EXPECT_TRUE(kq::isDarkAqua(*child));
    {
        // The same dark system setting has no effect once the version is older than 10.14.
        SystemVersion highSierra({10, 13, 0});
        EXPECT_TRUE(kq::isAqua(*child));
    }
    appkit::NSAppearance::setSystemAppearanceName(appkit::NSAppearanceNameAqua);
    EXPECT_TRUE(kq::isAqua(*child));
}

// Paints half of itself so that a picture drawn upside down is caught. The upper half stays
// unpainted and reads as red 0.
class RedSquare : public appkit::NSView {
public:
    using NSView::NSView;
    void drawRect(appkit::NSRect, appkit::NSGraphicsContext& context) override {
        cairo_t* cr = context.cairoContext();
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_rectangle(cr, 0, 0, 20, 10);  // the bottom half
        cairo_fill(cr);
    }
};

TEST(KqShorthandsControlsTest, ViewAsImageIsThePDFOfTheViewsBoundsWithAPictureOfIt) {
    // The frame starts at (50, 60) but the bounds start at (0, 0). An image taken from the frame's
    // origin would miss the drawing, so this offset is part of the test.
    auto view = std::make_shared<RedSquare>(NSMakeRect(50, 60, 20, 20));
    auto image = kq::viewAsImage(*view);
    ASSERT_TRUE(image);
    EXPECT_EQ((appkit::NSSize{20, 20}), image->size());
    std::shared_ptr<appkit::NSPDFImageRep> pdf;
    // The image also carries a picture, so the PDF has to be found by its type and not by its
    // position.
    for (const auto& rep : image->representations()) {
        if (auto p = std::dynamic_pointer_cast<appkit::NSPDFImageRep>(rep)) pdf = p;
    }
    ASSERT_TRUE(pdf);
    const auto& data = pdf->PDFRepresentation();
    EXPECT_EQ("%PDF-", std::string(data.begin(), data.begin() + 5));
    EXPECT_EQ((appkit::NSSize{20, 20}), pdf->size());
    auto pixels = image->rgbaPixels();
    ASSERT_TRUE(pixels);
    // Rows top to bottom: the red half is the lower one.
    auto at = [&](int x, int y) {
        return pixels->rgba[static_cast<std::size_t>((y * pixels->width + x) * 4)];
    };
    EXPECT_EQ(255, at(5, 15));
    EXPECT_EQ(0, at(5, 5));

    // A view with no width has no area to draw, so there is no image.
    appkit::NSView empty(NSMakeRect(0, 0, 0, 10));
    EXPECT_EQ(nullptr, kq::viewAsImage(empty));
    // The right first five bytes aren't enough: data that holds no document gives no
    // representation.
    EXPECT_EQ(nullptr, appkit::NSPDFImageRep::imageRepWithData({'%', 'P', 'D', 'F', '-'}));
}

TEST(KqShorthandsControlsTest, LabelsAndBrightnessVariations) {
    // A label is plain text that can be selected and copied but not edited.
    auto label = kq::NSTextFieldMembers::label(NSMakeRect(1, 2, 3, 4));
    EXPECT_EQ(NSMakeRect(1, 2, 3, 4), label->frame());
    EXPECT_FALSE(label->isEditable());
    EXPECT_TRUE(label->isSelectable());
    EXPECT_FALSE(label->drawsBackground());
    EXPECT_FALSE(label->isBordered());
    EXPECT_TRUE(label->allowsEditingTextAttributes());

    auto colour = appkit::NSColor::colorWithHue(0.6, 0.5, 0.9, 0.8);
    double h, s, b, a;
    // This one adds to the brightness, 0.9 + 0.2 = 1.1, while colorWithBrightness below replaces
    // it. Both leave the hue alone.
    kq::colorMovingBrightness(*colour, 0.2)->getHue(&h, &s, &b, &a);
    EXPECT_NEAR(0.6, h, 1e-9);
    EXPECT_NEAR(0.5, s, 1e-9);
    EXPECT_NEAR(1.1, b, 1e-9);  // not clamped
    EXPECT_NEAR(0.8, a, 1e-9);
    kq::colorWithBrightness(*colour, 0.25)->getHue(&h, &s, &b, &a);
    EXPECT_NEAR(0.6, h, 1e-9);
    EXPECT_NEAR(0.25, b, 1e-9);
}

// Reports the modifier flags a test sets, in place of the real keyboard.
class HeldKeys : public appkit::NSEventInputState {
public:
    appkit::NSEventModifierFlags flags = 0;
    appkit::NSEventModifierFlags modifierFlags() override { return flags; }
    appkit::NSPoint mouseLocation() override { return {}; }
};

TEST(KqShorthandsControlsTest, ModifierPredicatesReadTheKeysHeldNow) {
    // The test keeps its own pointer, so a change to flags is seen by the next query without
    // installing the state again.
    auto keys = std::make_shared<HeldKeys>();
    appkit::NSEvent::setInputState(keys);
    using E = kq::NSEventMembers;
    // The plain predicates ask whether a key is held alone; the contains ones allow others beside
    // it. Shift with Command therefore makes both plain ones false and both contains ones true.
    struct Case {
        appkit::NSEventModifierFlags flags;
        bool none, shift, command, containsShift, containsCommand;
    };
    // The low sixteen bits are dropped before comparing: 0x20000 | 0x2 becomes 0x20000, and 0x8
    // alone becomes 0, which counts as no modifier.
    const Case cases[] = {
        {0, true, false, false, false, false},
        {0x20000, false, true, false, true, false},
        {0x20000 | 0x2, false, true, false, true, false},  // a device-dependent bit: Shift still alone
        {0x20000 | 0x100000, false, false, false, true, true},
        {0x100000 | 0x10, false, false, true, false, true},
        {0x8, true, false, false, false, false},
    };
    for (const auto& c : cases) {
        keys->flags = c.flags;
        EXPECT_EQ(c.none, E::isNoModifierFlagsPressed()) << c.flags;
        EXPECT_EQ(c.shift, E::isShift()) << c.flags;
        EXPECT_EQ(c.command, E::isCommand()) << c.flags;
        EXPECT_EQ(c.containsShift, E::containsShift()) << c.flags;
        EXPECT_EQ(c.containsCommand, E::containsCommand()) << c.flags;
    }
    keys->flags = 0x40000;
    EXPECT_TRUE(E::isControl() && E::containsControl() && !E::isOption() && !E::containsOption());
    keys->flags = 0x80000;
    EXPECT_TRUE(E::isOption() && E::containsOption());
    // Bits 16 to 31 are kept. The upper half of the 64-bit value goes as well as the low sixteen
    // bits, leaving 0x9ABC0000.
    keys->flags = 0x1234'5678'9ABC'DEF0ULL;
    EXPECT_EQ(0x9ABC0000u, E::currentModifierFlags());
    appkit::NSEvent::setInputState(nullptr);
    EXPECT_TRUE(E::isNoModifierFlagsPressed());
}

}  // namespace
