#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct _cairo;

// Where an alert window's parts go: the message and informative text wrapped to the window, the
// accessory's controls one under the other, and the buttons from the right, the first (default) one
// rightmost, in as many rows as they need. The window is as large as its content.
struct X11AlertLayout {
    struct Line {
        std::string text;
        int x, baseline;
    };
    struct Box {
        int x, y, width, height;
    };
    static constexpr int kMargin = 16, kMinWidth = 460, kMaxWidth = 800;
    static constexpr double kMessageSize = 14, kTextSize = 12;

    int width = kMinWidth, height = 0;
    std::vector<Line> message, informative;
    std::vector<Box> controls, buttons;

    // Measures with `cr`'s font machinery; leaves its font as it found it.
    static X11AlertLayout compute(_cairo* cr, const std::string& messageText,
                                  const std::string& informativeText, std::size_t controlCount,
                                  const std::vector<std::string>& buttonTitles);
    // The font the message is drawn in (bold) or any other text.
    static void selectFont(_cairo* cr, bool message);
};
