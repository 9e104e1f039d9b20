#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct _cairo_font_face;
struct _FcPattern;
struct hb_font_t;

namespace appkit {

// One face of the installed fonts as fontconfig found it: its file, names, style and design metrics
// (read with FreeType), with a HarfBuzz font for shaping. Faces are size-free, immutable once made and
// shared by every font and drawing that uses them, so they are safe from any thread. Matching runs once
// per request text and process (a bounded number of requests are remembered).
class FontFace {
public:
    // fontconfig's scale: 80 is regular, 200 bold; 0 roman, 100 italic.
    static constexpr int kRegularWeight = 80;
    static constexpr int kBoldWeight = 200;
    static constexpr int kRomanSlant = 0;
    static constexpr int kItalicSlant = 100;

    // The face fontconfig picks for a pattern text ("DejaVu Sans", "Sans:bold"). fontconfig always
    // substitutes, so this is some face whenever any font is installed; none only without fonts.
    static std::shared_ptr<const FontFace> matching(const std::string& pattern);
    // The best face of a family at a weight and slant (fontconfig's scales); substituted as above.
    static std::shared_ptr<const FontFace> matching(const std::string& family, int weight, int slant);
    // The face whose PostScript name or full name is `name` (letter case ignored); none otherwise.
    static std::shared_ptr<const FontFace> named(const std::string& name);

    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const std::string& file() const { return file_; }
    int index() const { return index_; }
    const std::string& postScriptName() const { return postScriptName_; }
    const std::string& fullName() const { return fullName_; }
    // The face's first family name.
    const std::string& familyName() const { return families_.front(); }
    // True when any of the face's family names is `family`, letter case ignored.
    bool hasFamily(const std::string& family) const;
    int weight() const { return weight_; }
    int slant() const { return slant_; }

    // Design metrics, in font units.
    double unitsPerEm() const { return unitsPerEm_; }
    double ascender() const { return ascender_; }
    double descender() const { return descender_; }  // below the baseline: negative
    double lineGap() const { return lineGap_; }

    // The advance of the UTF-8 text set on one line, in font units: HarfBuzz shapes it with the face's
    // default features, so kerning and ligatures count. Invalid sequences shape as U+FFFD.
    double advance(const std::string& text) const;

    // A new reference to a cairo face drawing this face; the caller destroys it.
    _cairo_font_face* cairoFontFace() const;

private:
    FontFace() = default;
    // The face of a pattern fontconfig matched; none when its file cannot be read.
    static std::shared_ptr<const FontFace> load(_FcPattern* matched);
    // The face fontconfig matches to the request, which it takes over.
    static std::shared_ptr<const FontFace> bestMatch(_FcPattern* pattern);

    std::string file_;
    int index_ = 0;
    std::string postScriptName_, fullName_;
    std::vector<std::string> families_;
    int weight_ = kRegularWeight, slant_ = kRomanSlant;
    double unitsPerEm_ = 1000, ascender_ = 0, descender_ = 0, lineGap_ = 0;
    hb_font_t* shaper_ = nullptr;
    _cairo_font_face* cairoFace_ = nullptr;
};

}  // namespace appkit
