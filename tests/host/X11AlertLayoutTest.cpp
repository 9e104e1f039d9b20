/*
 * Checks how an alert's text is broken into lines and how its parts are placed, without an X
 * server. wrapText takes the measure as a function, so its test can count bytes and expect exact
 * lines whatever fonts are installed. The layout tests measure with cairo's fonts, whose widths
 * differ between machines, and so check relations: what fits, what comes below what, and that
 * nothing overlaps.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include "TextWrapping.h"
#include "X11AlertLayout.h"

namespace {

double bytes(std::string_view text) {
    return static_cast<double>(text.size());
}

TEST(TextWrapping, CutsAtSpacesElseInsideALongWordButNeverInsideACharacter) {
    struct Case {
        std::string text;
        double width;
        std::vector<std::string> lines;
    };
    // For the third case, "one two" takes 7 of the 9 bytes and "three" would make it 13; "three
    // four" is 10, one too many, so each gets a line. The space at a cut is dropped. A newline
    // always ends a line, and an empty text still gives one empty line.
    const Case cases[] = {
        {"", 10, {""}},
        {"short", 10, {"short"}},
        {"one two three four", 9, {"one two", "three", "four"}},
        {"abcdefghijkl", 5, {"abcde", "fghij", "kl"}},
        {"first\nsecond line", 8, {"first", "second", "line"}},
        // Two-byte characters are never split: a width of 3 bytes holds one of them.
        {"\u00e9\u00e9\u00e9", 3, {"\u00e9", "\u00e9", "\u00e9"}},
        // A character wider than the line still goes somewhere: one a line.
        {"\u20ac\u20ac", 1, {"\u20ac", "\u20ac"}},
    };
    for (const Case& c : cases) EXPECT_EQ(wrapText(c.text, c.width, bytes), c.lines) << c.text;
}

class X11AlertLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One pixel is enough: the surface is there for measuring text, and nothing is drawn on
        // it.
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        cr = cairo_create(surface);
    }
    void TearDown() override {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    // Selects the font anew on each call, because the choice stays in the shared context and the
    // last caller may have wanted the other one. The width is the advance, which counts spaces and
    // not only the ink.
    double widthOf(const std::string& text, bool message) {
        X11AlertLayout::selectFont(cr, message);
        cairo_text_extents_t extents;
        cairo_text_extents(cr, text.c_str(), &extents);
        return extents.x_advance;
    }
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
};

// The comparisons are strict, so boxes that only touch do not overlap: with one ending at x 10 and
// the next starting there, 10 < 10 is false.
bool overlap(const X11AlertLayout::Box& a, const X11AlertLayout::Box& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

TEST_F(X11AlertLayoutTest, LongTextsWrapAndEveryButtonStaysInTheWindow) {
    std::string message = "The composition";
    for (int i = 0; i < 12; ++i) message += " cannot be opened because its file has moved";
    const std::string informative(400, 'x');  // one word longer than any line
    const std::vector<std::string> titles{"OK",
                                          "Cancel",
                                          "Show in Files",
                                          "Remove from the List",
                                          "Choose Again",
                                          "Open the Compositions Page",
                                          "Help"};
    const auto layout = X11AlertLayout::compute(cr, message, informative, 2, titles);

    EXPECT_GE(layout.width, X11AlertLayout::kMinWidth);
    EXPECT_LE(layout.width, X11AlertLayout::kMaxWidth);
    const double content = layout.width - 2 * X11AlertLayout::kMargin;
    // Makes sure that the texts really wrapped; with one line each, the checks below would show
    // little.
    ASSERT_GT(layout.message.size(), 3u);
    ASSERT_GT(layout.informative.size(), 3u);
    // Put together with single spaces, the lines must give the message back. A lost word would be
    // missing, and a word cut in two would have a space inside it.
    std::string joined;
    for (const auto& line : layout.message) {
        EXPECT_LE(widthOf(line.text, true), content) << line.text;
        joined += (joined.empty() ? "" : " ") + line.text;
    }
    EXPECT_EQ(joined, message);
    for (const auto& line : layout.informative) EXPECT_LE(widthOf(line.text, false), content);
    // Carried from the message into the informative text, so the second has to start below the
    // first. The boxes further down are held against its final value, the lowest line of text.
    int lastBaseline = 0;
    for (const auto* lines : {&layout.message, &layout.informative}) {
        for (const auto& line : *lines) {
            EXPECT_GT(line.baseline, lastBaseline);
            lastBaseline = line.baseline;
        }
    }

    ASSERT_EQ(layout.buttons.size(), titles.size());
    ASSERT_EQ(layout.controls.size(), 2u);
    // Controls and buttons go into one list, so that a control is also tested against the buttons.
    // With 2 and 7 of them, the inner loop compares 36 pairs, each once.
    std::vector<X11AlertLayout::Box> boxes = layout.controls;
    boxes.insert(boxes.end(), layout.buttons.begin(), layout.buttons.end());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const auto& b = boxes[i];
        EXPECT_GE(b.x, X11AlertLayout::kMargin) << i;
        EXPECT_LE(b.x + b.width, layout.width - X11AlertLayout::kMargin) << i;
        EXPECT_GT(b.y, lastBaseline) << i;
        EXPECT_LE(b.y + b.height, layout.height - X11AlertLayout::kMargin) << i;
        for (std::size_t j = 0; j < i; ++j) EXPECT_FALSE(overlap(b, boxes[j])) << i << " and " << j;
    }
    // The first button is the rightmost of the first row; the titles fit their buttons.
    EXPECT_EQ(layout.buttons[0].x + layout.buttons[0].width, layout.width - X11AlertLayout::kMargin);
    // These titles need more than one row, and later rows lie lower.
    EXPECT_GT(layout.buttons.back().y, layout.buttons.front().y);
    for (std::size_t i = 0; i < titles.size(); ++i)
        EXPECT_LE(widthOf(titles[i], false), layout.buttons[i].width) << titles[i];
}

TEST_F(X11AlertLayoutTest, AShortAlertKeepsItsButtonsOnOneRow) {
    const auto layout = X11AlertLayout::compute(cr, "Name the screen", "", 1, {"OK", "Cancel"});
    EXPECT_EQ(layout.width, X11AlertLayout::kMinWidth);
    ASSERT_EQ(layout.message.size(), 1u);
    // compute gives no line at all for an empty informative text, while wrapText itself would give
    // one empty line.
    EXPECT_TRUE(layout.informative.empty());
    ASSERT_EQ(layout.buttons.size(), 2u);
    EXPECT_EQ(layout.buttons[0].y, layout.buttons[1].y);
    // The second button stands to the left of the first, and the strict comparison asks for a gap
    // between them.
    EXPECT_LT(layout.buttons[1].x + layout.buttons[1].width, layout.buttons[0].x);
}

}  // namespace
