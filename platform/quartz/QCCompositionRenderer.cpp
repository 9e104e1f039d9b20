/*
 * Paints a composition into a Cairo context: the background first, then each layer over what is
 * already there. For each layer the frame is turned into a pixel box, the input's value is fetched
 * through the caller's function, and the drawing function for the layer's type is called. Values
 * are kept in FrameInput objects for the length of one render call, so layers sharing an input see
 * the same value and share its parsed headlines. Text passes through displayLine and fittedLine
 * before Cairo sees it, and both measuring and drawing rely on the font set in the context
 * beforehand.
 */
#include "quartz/QCCompositionRenderer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "appkit/FontFace.h"
#include "appkit/NSBitmapImageRep.h"
#include "appkit/NSImage.h"

namespace quartz {

using foundation::Value;

namespace {

// Longest text measured for one line; longer texts are cut first.
constexpr std::size_t kMaxLineBytes = 2048;
// Feed texts longer than this are not parsed.
constexpr std::size_t kMaxFeedBytes = std::size_t{8} << 20;

struct Box {
    double x, y, width, height;  // pixels, origin top left
};

// Frames count from the bottom left and Cairo from the top left, so y is the space left above the
// frame. A frame of 0.1, 0.2, 0.5, 0.3 in 1000 x 500 pixels gives x 100, y (1 - 0.2 - 0.3) * 500 =
// 250, width 500 and height 150.
Box boxWithFrame(const appkit::NSRect& frame, int width, int height) {
    return Box{frame.origin.x * width, (1.0 - frame.origin.y - frame.size.height) * height,
               frame.size.width * width, frame.size.height * height};
}

void setColor(cairo_t* cr, const QCColor& color, double alphaFactor = 1.0) {
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha * alphaFactor);
}

// --- Text: valid UTF-8 on one line, cut with an ellipsis to fit.

std::size_t sequenceLength(unsigned char lead) {
    // Gives the length that a lead byte announces, or 0 for a byte that cannot start a character:
    // continuation bytes, 0xc0 and 0xc1, which could only begin overlong forms, and 0xf5 upwards,
    // which lie beyond U+10FFFF.
    if (lead < 0x80) return 1;
    if (lead >= 0xc2 && lead <= 0xdf) return 2;
    if (lead >= 0xe0 && lead <= 0xef) return 3;
    if (lead >= 0xf0 && lead <= 0xf4) return 4;
    return 0;
}

bool validSequence(const std::string& text, std::size_t at, std::size_t length) {
    // A character cut off by the end of the text is invalid; this also keeps byte() within the
    // text.
    if (at + length > text.size()) return false;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xc0) != 0x80) return false;
    }
    if (length == 3) {
        if (byte(0) == 0xe0 && byte(1) < 0xa0) return false;   // overlong
        if (byte(0) == 0xed && byte(1) >= 0xa0) return false;  // surrogate
    }
    if (length == 4) {
        // Below 0x90 the four bytes would be an overlong form of a shorter character; after 0xf4,
        // 0x90 and above would pass U+10FFFF.
        if (byte(0) == 0xf0 && byte(1) < 0x90) return false;
        if (byte(0) == 0xf4 && byte(1) >= 0x90) return false;
    }
    return true;
}

// One displayable line: invalid sequences become U+FFFD, control characters and line breaks spaces.
std::string displayLine(const std::string& text) {
    std::string out;
    out.reserve(std::min(text.size(), kMaxLineBytes));
    // The limit is tested before a character is added, and characters are added whole. The result
    // may therefore run up to three bytes past kMaxLineBytes, but does not end in the middle of a
    // character.
    for (std::size_t i = 0; i < text.size() && out.size() < kMaxLineBytes;) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = sequenceLength(lead);
        if (length == 0 || !validSequence(text, i, length)) {
            out += "\xef\xbf\xbd";
            // Only the one bad byte is skipped, so a good character right after it survives: 0xc3
            // followed by "A" gives U+FFFD and then "A".
            ++i;
            continue;
        }
        // NUL counts as a control character here. Turned into a space, it cannot end the text
        // early where Cairo is given c_str().
        if (length == 1 && (lead < 0x20 || lead == 0x7f)) {
            out += ' ';
        } else {
            out.append(text, i, length);
        }
        i += length;
    }
    return out;
}

// Lists the byte offset at which each character starts, then the text's size, so there is one
// entry more than there are characters. "aé" gives 0, 1, 3, and the first n characters are the
// bytes before entry n. The text must be valid UTF-8, as displayLine makes it.
std::vector<std::size_t> characterBoundaries(const std::string& text) {
    std::vector<std::size_t> bounds;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xc0) != 0x80) bounds.push_back(i);
    }
    bounds.push_back(text.size());
    return bounds;
}

// Uses the advance and not the inked width, so spaces at the end count too. The context's font
// face and size must be set already.
double textWidth(cairo_t* cr, const std::string& text) {
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    return extents.x_advance;
}

// Returns the line itself when it fits, otherwise the longest beginning that fits together with an
// ellipsis. A binary search finds it, so a long line needs only a few measurements.
std::string fittedLine(cairo_t* cr, const std::string& line, double width) {
    if (textWidth(cr, line) <= width) return line;
    static const std::string kEllipsis = "\xe2\x80\xa6";
    const auto bounds = characterBoundaries(line);
    std::size_t low = 0, high = bounds.size() - 1;  // characters kept
    while (low < high) {
        // Rounding up is what ends the loop: with low 5 and high 6 a middle rounded down would be
        // 5 again and low would not move. For ten characters of which six fit, the middles tried
        // are 5, 8, 6 and 7, and low ends at 6.
        const std::size_t middle = (low + high + 1) / 2;
        if (textWidth(cr, line.substr(0, bounds[middle]) + kEllipsis) <= width) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    // Not even one character fits beside the ellipsis, so it stands alone, or nothing is drawn if
    // it is too wide itself.
    if (low == 0) return textWidth(cr, kEllipsis) <= width ? kEllipsis : std::string();
    std::string kept = line.substr(0, bounds[low]);
    while (!kept.empty() && kept.back() == ' ') kept.pop_back();
    return kept + kEllipsis;
}

struct TextStyle {
    std::string font;
    double pixelSize;
    QCColor color;
    QCTextAlignment alignment;
    double alpha = 1.0;
};

// Draws `text` on one line whose top is `top`, `lineHeight` pixels high, inside the box's width.
void drawLine(cairo_t* cr, const std::string& text, const Box& box, double top, double lineHeight,
              const TextStyle& style) {
    // Written as negations so that NaN sizes are turned away as well.
    if (text.empty() || !(style.pixelSize >= 1) || !(box.width > 0)) return;
    auto matched = appkit::FontFace::matching(style.font);
    if (!matched) return;
    cairo_font_face_t* face = matched->cairoFontFace();
    cairo_set_font_face(cr, face);
    // The context took its own reference in cairo_set_font_face, so the one held here can be
    // released at once.
    cairo_font_face_destroy(face);
    cairo_set_font_size(cr, style.pixelSize);
    // Needs the face and size set above, because fitting measures with them. Once fitted, the line
    // is no wider than the box, so the centre and right offsets below do not become negative.
    const std::string line = fittedLine(cr, displayLine(text), box.width);
    if (line.empty()) return;
    cairo_font_extents_t font;
    cairo_font_extents(cr, &font);
    const double width = textWidth(cr, line);
    double x = box.x;
    if (style.alignment == QCTextAlignment::Center) x += (box.width - width) / 2;
    if (style.alignment == QCTextAlignment::Right) x += box.width - width;
    // Centres the font's height, not this text's, so lines with and without descenders sit alike.
    // With top 100, lineHeight 40, ascent 24 and descent 8 the baseline is 100 + 4 + 24 = 128.
    const double baseline = top + (lineHeight - (font.ascent + font.descent)) / 2 + font.ascent;
    setColor(cr, style.color, style.alpha);
    cairo_move_to(cr, x, baseline);
    cairo_show_text(cr, line.c_str());
}

// Values other than texts and numbers, booleans among them, give an empty text, for which drawLine
// draws nothing.
std::string textOfValue(const Value& value) {
    if (value.isString()) return *value.stringPtr();
    if (value.isNumber() && !value.isBool()) return value.description();
    return {};
}

// --- Layers.

void drawFill(cairo_t* cr, const QCLayer& layer, const Box& box) {
    setColor(cr, layer.color);
    cairo_rectangle(cr, box.x, box.y, box.width, box.height);
    cairo_fill(cr);
}

// Fits the whole image into the box, keeps its proportions and centres it. A bitmap of 400 x 200
// in a box of 100 x 100 is scaled by min(0.25, 0.5) = 0.25 to 100 x 50 and placed 25 pixels down.
void drawImage(cairo_t* cr, const Box& box, const Value& value) {
    auto image = value.objectAs<appkit::NSImage>();
    auto bitmap = image ? image->bitmapRepresentation() : nullptr;
    if (!bitmap || bitmap->pixelsWide() == 0 || bitmap->pixelsHigh() == 0) return;
    const double w = bitmap->pixelsWide(), h = bitmap->pixelsHigh();
    const double scale = std::min(box.width / w, box.height / h);
    if (!(scale > 0) || !std::isfinite(scale)) return;
    const double drawnWidth = w * scale, drawnHeight = h * scale;
    cairo_save(cr);
    cairo_translate(cr, box.x + (box.width - drawnWidth) / 2, box.y + (box.height - drawnHeight) / 2);
    // The clip is what bounds the image: with the padded pattern below, cairo_paint would
    // otherwise smear the edge pixels over the rest of the surface. It is set before the scaling
    // because its size is already in drawn pixels.
    cairo_rectangle(cr, 0, 0, drawnWidth, drawnHeight);
    cairo_clip(cr);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, bitmap->cairoSurface(), 0, 0);
    // Samples taken past the border repeat the edge pixels instead of blending with transparency,
    // which keeps the scaled image's edges solid.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
}

void drawText(cairo_t* cr, const QCLayer& layer, const Box& box, int height, const Value& value) {
    // A layer with an input shows that input even when it is empty; the literal text is no
    // fallback for it.
    const std::string text = layer.input.empty() ? layer.text : textOfValue(value);
    const TextStyle style{layer.font, layer.size * height, layer.color, layer.alignment};
    drawLine(cr, text, box, box.y, box.height, style);
}

struct Headlines {
    std::string title;
    std::vector<std::string> articles;
};

std::optional<std::string> jsonText(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// Accepts a feed as a dictionary or as JSON text. A dictionary always yields headlines, possibly
// empty ones, while a text yields them only if it parses to a JSON object. showsSomething relies
// on this to tell a feed from a plain text. Articles without a title text are left out.
std::optional<Headlines> headlinesWithValue(const Value& value) {
    Headlines out;
    if (value.dictionary()) {
        out.title = value["Title"].string().value_or("");
        if (const Value::Array* articles = value["Articles"].array()) {
            for (const auto& article : *articles) {
                if (auto title = article["title"].string()) out.articles.push_back(*title);
            }
        }
        return out;
    }
    if (!value.isString() || value.stringPtr()->size() > kMaxFeedBytes) return std::nullopt;
    // With false as the last argument a parse error gives a discarded value instead of an
    // exception.
    const nlohmann::json json = nlohmann::json::parse(*value.stringPtr(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    out.title = jsonText(json, "Title").value_or("");
    auto articles = json.find("Articles");
    if (articles != json.end() && articles->is_array()) {
        for (const auto& article : *articles) {
            if (!article.is_object()) continue;
            if (auto title = jsonText(article, "title")) out.articles.push_back(*title);
        }
    }
    return out;
}

// One input's value for a frame, its headlines read at most once: several layers may show the same
// feed, and its text can be large.
class FrameInput {
public:
    explicit FrameInput(Value value) : value_(std::move(value)) {}

    const Value& value() const { return value_; }

    const std::optional<Headlines>& headlines() {
        if (!headlinesRead_) {
            headlines_ = headlinesWithValue(value_);
            headlinesRead_ = true;
        }
        return headlines_;
    }

private:
    Value value_;
    std::optional<Headlines> headlines_;
    // A flag of its own is needed because an empty headlines_ is also a valid result; without it,
    // a text that is no feed would be parsed again on every call.
    bool headlinesRead_ = false;
};

// Asks `values` for a key only when a layer first needs it in this frame. The returned reference
// stays good while other keys are added, since std::map does not move its elements.
FrameInput& inputWithKey(std::map<std::string, FrameInput>& inputs, const std::string& key,
                         const QCCompositionRenderer::InputValues& values) {
    auto it = inputs.find(key);
    if (it == inputs.end()) it = inputs.emplace(key, FrameInput(values(key))).first;
    return it->second;
}

// What a Fill layer with an input waits for: headlines in a feed structure, an image, a text that
// is not empty, any other value.
bool showsSomething(FrameInput& input) {
    const Value& value = input.value();
    if (value.isNil()) return false;
    if (value.isString() || value.dictionary()) {
        // A feed is judged by its articles alone: a text of {"Title":"News"} shows nothing, though
        // the text is not empty. "Hello" is no JSON object and goes on to the test below.
        if (const auto& headlines = input.headlines()) return !headlines->articles.empty();
        return value.isString() && !value.stringPtr()->empty();
    }
    return true;
}

void drawHeadlines(cairo_t* cr, const QCLayer& layer, const Box& box, int height, FrameInput& input) {
    const auto& headlines = input.headlines();
    // A feed without articles (the placeholder before the first fetch) shows nothing.
    if (!headlines || headlines->articles.empty()) return;
    const double size = layer.size * height;
    const double lineHeight = size * 1.45;
    // Stops at lines under one pixel, which also guarantees that `top` moves on in the loop below.
    if (!(lineHeight >= 1)) return;
    cairo_save(cr);
    cairo_rectangle(cr, box.x, box.y, box.width, box.height);
    cairo_clip(cr);
    double top = box.y;
    if (!headlines->title.empty()) {
        // The ":bold" suffix is fontconfig's pattern syntax for a property added to the family
        // name.
        const TextStyle titleStyle{layer.font + ":bold", size * 1.2, layer.color, layer.alignment};
        drawLine(cr, headlines->title, box, top, lineHeight * 1.2, titleStyle);
        top += lineHeight * 1.35;
    }
    const TextStyle articleStyle{layer.font, size, layer.color, layer.alignment, 0.82};
    for (const auto& article : headlines->articles) {
        // Only lines that fit whole are drawn, with half a pixel allowed for rounding. At size 30
        // a line takes 43.5 pixels and the title moves `top` by 58.725, so a box 200 high holds
        // three articles: the third ends at 189.225, a fourth would end at 232.725.
        if (top + lineHeight > box.y + box.height + 0.5) break;
        drawLine(cr, "\xe2\x80\xa2  " + article, box, top, lineHeight, articleStyle);
        top += lineHeight;
    }
    cairo_restore(cr);
}

}  // namespace

void QCCompositionRenderer::render(const QCComposition& composition, const InputValues& values, _cairo* cr,
                                   int width, int height) {
    if (!cr || width <= 0 || height <= 0) return;
    cairo_save(cr);
    // SOURCE replaces what the surface held, so a translucent background does not mix with old
    // pixels. The layers then need OVER to blend with it.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    setColor(cr, composition.background());
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    std::map<std::string, FrameInput> inputs;
    // Stands in for layers without an input, so the code below can take a value from every layer;
    // it holds nil.
    FrameInput noInput{Value()};
    for (const auto& layer : composition.layers()) {
        const Box box = boxWithFrame(layer.frame, width, height);
        if (!(box.width > 0 && box.height > 0)) continue;
        FrameInput& input = layer.input.empty() ? noInput : inputWithKey(inputs, layer.input, values);
        const Value& value = input.value();
        // Keeps the colour, font and clip set by one layer from reaching the next.
        cairo_save(cr);
        switch (layer.type) {
            case QCLayer::Type::Fill:
                // A panel behind an input is drawn only while the input shows something.
                if (layer.input.empty() || showsSomething(input)) drawFill(cr, layer, box);
                break;
            case QCLayer::Type::Image:
                drawImage(cr, box,
                          value.objectAs<appkit::NSImage>() || !layer.placeholderImage
                              ? value
                              : Value(layer.placeholderImage));
                break;
            case QCLayer::Type::Text:
                drawText(cr, layer, box, height, value);
                break;
            case QCLayer::Type::Headlines:
                drawHeadlines(cr, layer, box, height, input);
                break;
        }
        cairo_restore(cr);
    }
    cairo_restore(cr);
}

}  // namespace quartz
