// Draws plugin/Resources/ArtworkEmpty.png, the artwork shown when a track has none: a dark vinyl
// disc on a neutral sleeve. Build and run:
//   g++ -std=c++20 scripts/draw-artwork-empty.cpp $(pkg-config --cflags --libs cairo) -o
//   /tmp/draw-artwork-empty /tmp/draw-artwork-empty plugin/Resources/ArtworkEmpty.png
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>

namespace {

// Pixels. The disc, label and hole scale with this side; the shadow offset, line widths and groove
// spacing are fixed pixel values and do not.
constexpr int kSide = 512;
constexpr double kCentre = kSide / 2.0;

// Has to run before drawDisc(): it paints the whole canvas with opaque colour and would cover
// anything already there. The gradient runs from the top left corner to the bottom right.
void drawSleeve(cairo_t* cr) {
    cairo_pattern_t* sleeve = cairo_pattern_create_linear(0, 0, kSide, kSide);
    cairo_pattern_add_color_stop_rgb(sleeve, 0, 0.30, 0.32, 0.36);
    cairo_pattern_add_color_stop_rgb(sleeve, 1, 0.16, 0.17, 0.20);
    cairo_set_source(cr, sleeve);
    cairo_paint(cr);
    // The context holds its own reference to its source, so this gives up just the reference from
    // the create call.
    cairo_pattern_destroy(sleeve);
}

void drawDisc(cairo_t* cr) {
    // 512 * 0.42 is about 215 pixels, which leaves some 41 between the disc and each edge.
    const double radius = kSide * 0.42;
    // Soft shadow under the disc.
    cairo_pattern_t* shadow = cairo_pattern_create_radial(kCentre + 6, kCentre + 10, radius * 0.9,
                                                          kCentre + 6, kCentre + 10, radius * 1.08);
    // The alpha stays 0.45 inside the inner circle, about 194 pixels, and fades to nothing at
    // about 232. Painting the whole canvas therefore darkens just this area, and the disc then
    // covers all but a rim at the lower right.
    cairo_pattern_add_color_stop_rgba(shadow, 0, 0, 0, 0, 0.45);
    cairo_pattern_add_color_stop_rgba(shadow, 1, 0, 0, 0, 0);
    cairo_set_source(cr, shadow);
    cairo_paint(cr);
    cairo_pattern_destroy(shadow);

    cairo_arc(cr, kCentre, kCentre, radius, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, 0.06, 0.06, 0.07);
    cairo_fill(cr);

    // Grooves: fine rings of slightly varying brightness.
    cairo_set_line_width(cr, 0.8);
    // Starts at about 86 pixels, just outside the label's 77, and ends short of the rim: 48 rings,
    // 2.6 pixels apart.
    for (double r = radius * 0.40; r < radius * 0.97; r += 2.6) {
        // Swings between 0.06 and 0.14, repeating about every 18 pixels or seven rings.
        const double shade = 0.10 + 0.04 * std::sin(r * 0.35);
        cairo_set_source_rgba(cr, shade, shade, shade + 0.01, 0.9);
        cairo_arc(cr, kCentre, kCentre, r, 0, 2 * M_PI);
        cairo_stroke(cr);
    }

    // Two light sweeps, as a disc catches the light.
    for (double start : {-2.4, 0.75}) {
        // Starting at the centre makes cairo_arc add a straight line to the arc's start; closing
        // the path then gives a wedge.
        cairo_move_to(cr, kCentre, kCentre);
        // Angles are in radians and grow clockwise, as y points down. Each wedge spans about 32
        // degrees, one at the upper left and one nearly opposite.
        cairo_arc(cr, kCentre, kCentre, radius * 0.97, start, start + 0.55);
        cairo_close_path(cr);
        cairo_pattern_t* sheen =
            cairo_pattern_create_radial(kCentre, kCentre, radius * 0.4, kCentre, kCentre, radius);
        cairo_pattern_add_color_stop_rgba(sheen, 0, 1, 1, 1, 0.0);
        // Brightest at 0.4 + 0.6 * 0.6 = 0.76 of the disc's radius.
        cairo_pattern_add_color_stop_rgba(sheen, 0.6, 1, 1, 1, 0.07);
        cairo_pattern_add_color_stop_rgba(sheen, 1, 1, 1, 1, 0.02);
        cairo_set_source(cr, sheen);
        cairo_fill(cr);
        cairo_pattern_destroy(sheen);
    }

    // Label and spindle hole.
    const double label = radius * 0.36;
    cairo_pattern_t* paper =
        cairo_pattern_create_linear(kCentre - label, kCentre - label, kCentre + label, kCentre + label);
    cairo_pattern_add_color_stop_rgb(paper, 0, 0.62, 0.64, 0.68);
    cairo_pattern_add_color_stop_rgb(paper, 1, 0.44, 0.46, 0.50);
    cairo_arc(cr, kCentre, kCentre, label, 0, 2 * M_PI);
    cairo_set_source(cr, paper);
    cairo_fill(cr);
    cairo_pattern_destroy(paper);
    cairo_set_line_width(cr, 1.5);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.18);
    cairo_arc(cr, kCentre, kCentre, label * 0.82, 0, 2 * M_PI);
    cairo_stroke(cr);
    // The hole is painted in the sleeve's darkest colour, not cut out, so it must come after the
    // label.
    cairo_arc(cr, kCentre, kCentre, kSide * 0.014, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, 0.16, 0.17, 0.20);
    cairo_fill(cr);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    // Neither create call is checked here: cairo returns an object in an error state instead of
    // null, drawing on it does nothing, and the write below reports the failure.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
    cairo_t* cr = cairo_create(surface);
    drawSleeve(cr);
    drawDisc(cr);
    cairo_destroy(cr);
    const cairo_status_t status = cairo_surface_write_to_png(surface, argv[1]);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "cannot write %s: %s\n", argv[1], cairo_status_to_string(status));
        return 1;
    }
    return 0;
}
