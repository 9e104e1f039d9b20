#include "X11AlertLayout.h"

#include <cairo.h>

#include <algorithm>

#include "TextWrapping.h"

namespace {

constexpr int kMessageLine = 18, kTextLine = 16, kButtonHeight = 26, kFieldHeight = 24, kGap = 8,
              kButtonSpacing = 10, kMinButtonWidth = 80, kButtonPadding = 24;

double textAdvance(cairo_t* cr, std::string_view text) {
    const std::string copy(text);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, copy.c_str(), &extents);
    return extents.x_advance;
}

int buttonWidth(cairo_t* cr, const std::string& title) {
    return std::max(kMinButtonWidth, static_cast<int>(textAdvance(cr, title)) + kButtonPadding);
}

// The text's lines from `y` down; answers the y below the last.
int placeLines(cairo_t* cr, const std::string& text, int width, int lineHeight, int y,
               std::vector<X11AlertLayout::Line>& lines) {
    if (text.empty()) return y;
    for (auto& line : wrapText(text, width, [cr](std::string_view part) { return textAdvance(cr, part); })) {
        y += lineHeight;
        lines.push_back({std::move(line), X11AlertLayout::kMargin, y - 4});
    }
    return y;
}

}  // namespace

void X11AlertLayout::selectFont(cairo_t* cr, bool message) {
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           message ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, message ? kMessageSize : kTextSize);
}

X11AlertLayout X11AlertLayout::compute(cairo_t* cr, const std::string& messageText,
                                       const std::string& informativeText, std::size_t controlCount,
                                       const std::vector<std::string>& buttonTitles) {
    cairo_save(cr);
    X11AlertLayout layout;
    selectFont(cr, false);
    std::vector<int> widths;
    for (const auto& title : buttonTitles) widths.push_back(buttonWidth(cr, title));
    // Wide enough for the widest button, within bounds; a title wider still is cut by the window.
    const int widest = widths.empty() ? 0 : *std::max_element(widths.begin(), widths.end());
    layout.width = std::clamp(widest + 2 * kMargin, kMinWidth, kMaxWidth);
    const int content = layout.width - 2 * kMargin;
    for (int& w : widths) w = std::min(w, content);

    selectFont(cr, true);
    int y = placeLines(cr, messageText, content, kMessageLine, kMargin, layout.message);
    selectFont(cr, false);
    y = placeLines(cr, informativeText, content, kTextLine, y + (informativeText.empty() ? 0 : 4),
                   layout.informative);
    y += 12;
    for (std::size_t i = 0; i < controlCount; ++i) {
        layout.controls.push_back({kMargin, y, content, kFieldHeight});
        y += kFieldHeight + kGap;
    }
    y += kGap;
    int x = layout.width - kMargin;
    for (int w : widths) {
        if (x - w < kMargin && x != layout.width - kMargin) {
            x = layout.width - kMargin;
            y += kButtonHeight + kGap;
        }
        x -= w;
        layout.buttons.push_back({x, y, w, kButtonHeight});
        x -= kButtonSpacing;
    }
    layout.height = y + (widths.empty() ? 0 : kButtonHeight) + kMargin;
    cairo_restore(cr);
    return layout;
}
