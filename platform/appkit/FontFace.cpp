/*
 * Finds installed fonts through fontconfig and turns each into an immutable FontFace with its
 * metrics, names, HarfBuzz font and cairo face. The three lookups take the same lock, build a key
 * for the request and go through cachedFace, which runs the search only when the key is not
 * remembered. Both matching functions prepare a pattern for bestMatch, while named walks the list
 * of installed fonts; either way load makes the face. Measuring and drawing later use the finished
 * face without the lock.
 */
#include "appkit/FontFace.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <hb.h>
#include FT_FREETYPE_H

#include <unicode/unistr.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <mutex>

namespace appkit {

namespace {

constexpr std::size_t kMaxCachedFaces = 64;

// fontconfig's matching and FreeType's library are not safe to enter from two threads at once; one
// lock covers both and the cache of what they found.
std::mutex& fontsMutex() {
    // Allocated once and never freed, so a thread still looking up fonts while the process exits
    // does not meet a destroyed mutex. The cache below is kept the same way.
    static auto* mutex = new std::mutex();
    return *mutex;
}

std::map<std::string, std::shared_ptr<const FontFace>>& faceCache() {
    static auto* cache = new std::map<std::string, std::shared_ptr<const FontFace>>();
    return *cache;
}

FT_Library freeType() {
    // Initialised on first use and once only: a failure is remembered as null, and load then
    // returns no face.
    static FT_Library library = [] {
        FT_Library made = nullptr;
        if (FT_Init_FreeType(&made) != 0) return FT_Library{nullptr};
        return made;
    }();
    return library;
}

// Unicode case folding rather than ASCII lowering, so names with accented or non-Latin letters
// compare without regard to case too.
std::string folded(const std::string& text) {
    std::string out;
    icu::UnicodeString::fromUTF8(text).foldCase().toUTF8String(out);
    return out;
}

// A missing property and an index past the last value both give an empty string, which the loops
// over names use as their end mark.
std::string patternString(FcPattern* pattern, const char* object, int n = 0) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, n, &value) != FcResultMatch || !value) return {};
    return reinterpret_cast<const char*>(value);
}

int patternInteger(FcPattern* pattern, const char* object, int fallback) {
    int value = fallback;
    // The result code can be ignored: when the property is absent or of another type, value is
    // left at the fallback.
    FcPatternGetInteger(pattern, object, 0, &value);
    return value;
}

// Called with the lock held: the remembered face for `key`, or the one `find` makes.
std::shared_ptr<const FontFace> cachedFace(const std::string& key,
                                           const std::function<std::shared_ptr<const FontFace>()>& find) {
    auto& cache = faceCache();
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    auto face = find();
    // Failures are not remembered, so the next request searches again. Once 64 requests are held
    // nothing is evicted; new ones still get their face but repeat the search each time.
    if (face && cache.size() < kMaxCachedFaces) cache.emplace(key, face);
    return face;
}

}  // namespace

// Callers hold the fonts lock, which guards the shared FreeType library used here. The pattern
// stays the caller's; its strings are copied into the face.
std::shared_ptr<const FontFace> FontFace::load(FcPattern* matched) {
    std::string file = patternString(matched, FC_FILE);
    if (file.empty()) return nullptr;
    FT_Library library = freeType();
    FT_Face ft = nullptr;
    const int index = patternInteger(matched, FC_INDEX, 0);
    if (!library || FT_New_Face(library, file.c_str(), index, &ft) != 0) return nullptr;
    std::shared_ptr<FontFace> face(new FontFace());
    face->file_ = file;
    face->index_ = index;
    // Bitmap-only fonts report 0 units per em; 1000 stands in so that callers can divide by it.
    face->unitsPerEm_ = ft->units_per_EM > 0 ? ft->units_per_EM : 1000;
    face->ascender_ = ft->ascender;
    face->descender_ = ft->descender;
    // FreeType's height is the distance between baselines and its descender is negative: height
    // 2500, ascender 1900 and descender -500 leave a gap of 100. A height smaller than the glyph
    // extent counts as no gap.
    face->lineGap_ = std::max(0, ft->height - (ft->ascender - ft->descender));
    if (const char* ps = FT_Get_Postscript_Name(ft)) face->postScriptName_ = ps;
    // FreeType is needed only for the metrics and the name; shaping and drawing use the objects
    // made below.
    FT_Done_Face(ft);

    for (int n = 0;; ++n) {
        std::string family = patternString(matched, FC_FAMILY, n);
        if (family.empty()) break;
        face->families_.push_back(family);
    }
    // familyName returns the front of this list, so it must never be empty.
    if (face->families_.empty()) face->families_.push_back({});
    face->fullName_ = patternString(matched, FC_FULLNAME);
    if (face->postScriptName_.empty()) face->postScriptName_ = patternString(matched, FC_POSTSCRIPT_NAME);
    face->weight_ = patternInteger(matched, FC_WEIGHT, kRegularWeight);
    face->slant_ = patternInteger(matched, FC_SLANT, kRomanSlant);

    hb_blob_t* blob = hb_blob_create_from_file_or_fail(file.c_str());
    // An early return here is covered by the destructor, which checks both handles because neither
    // has been made yet.
    if (!blob) return nullptr;
    hb_face_t* hbFace = hb_face_create(blob, static_cast<unsigned>(index));
    // The HarfBuzz face holds its own reference to the blob, and the font to the face, so dropping
    // these leaves shaper_ as the sole owner of the chain.
    hb_blob_destroy(blob);
    face->shaper_ = hb_font_create(hbFace);
    hb_face_destroy(hbFace);
    // An immutable font can be shaped with from several threads at once, which advance needs since
    // it takes no lock.
    hb_font_make_immutable(face->shaper_);
    face->cairoFace_ = cairo_ft_font_face_create_for_pattern(matched);
    return face;
}

std::shared_ptr<const FontFace> FontFace::bestMatch(FcPattern* pattern) {
    // Substitution applies the user's configuration and then the defaults; fontconfig expects both
    // before FcFontMatch.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* matched = FcFontMatch(nullptr, pattern, &result);
    // Consumed whether or not a match was found, so callers must not touch the pattern afterwards.
    FcPatternDestroy(pattern);
    if (!matched) return nullptr;
    auto face = load(matched);
    FcPatternDestroy(matched);
    return face;
}

FontFace::~FontFace() {
    if (shaper_) hb_font_destroy(shaper_);
    if (cairoFace_) cairo_font_face_destroy(cairoFace_);
}

std::shared_ptr<const FontFace> FontFace::matching(const std::string& text) {
    std::lock_guard lock(fontsMutex());
    // The prefixes keep the three kinds of request apart in one map, so the pattern Sans and the
    // name sans never share an entry.
    return cachedFace("pattern:" + text, [&]() -> std::shared_ptr<const FontFace> {
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(text.c_str()));
        // Text that does not parse becomes an empty pattern, which the substitution in bestMatch
        // fills with defaults.
        return bestMatch(pattern ? pattern : FcPatternCreate());
    });
}

std::shared_ptr<const FontFace> FontFace::matching(const std::string& family, int weight, int slant) {
    std::lock_guard lock(fontsMutex());
    const std::string key = "family:" + family + ":" + std::to_string(weight) + ":" + std::to_string(slant);
    return cachedFace(key, [&]() -> std::shared_ptr<const FontFace> {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddInteger(pattern, FC_WEIGHT, weight);
        FcPatternAddInteger(pattern, FC_SLANT, slant);
        return bestMatch(pattern);
    });
}

std::shared_ptr<const FontFace> FontFace::named(const std::string& name) {
    std::lock_guard lock(fontsMutex());
    // The key is folded like the comparison, so spellings that differ only in case share one
    // entry.
    return cachedFace("name:" + folded(name), [&]() -> std::shared_ptr<const FontFace> {
        const std::string wanted = folded(name);
        FcPattern* all = FcPatternCreate();
        // load reads these same properties from the listed pattern; one that it comes to need must
        // be added here, or it will be missing for faces found by name.
        FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_FULLNAME, FC_POSTSCRIPT_NAME,
                                                FC_WEIGHT, FC_SLANT, nullptr);
        FcFontSet* fonts = FcFontList(nullptr, all, objects);
        FcObjectSetDestroy(objects);
        FcPatternDestroy(all);
        if (!fonts) return nullptr;
        std::shared_ptr<const FontFace> face;
        // Stops at the first face that loads: a font whose name fits but whose file cannot be read
        // leaves face null, and the search goes on.
        for (int i = 0; i < fonts->nfont && !face; ++i) {
            FcPattern* font = fonts->fonts[i];
            bool same = folded(patternString(font, FC_POSTSCRIPT_NAME)) == wanted;
            // A font can carry several full names, often one per language, so each is tried until
            // one fits or they run out.
            for (int n = 0; !same; ++n) {
                std::string full = patternString(font, FC_FULLNAME, n);
                if (full.empty()) break;
                same = folded(full) == wanted;
            }
            if (same) face = load(font);
        }
        FcFontSetDestroy(fonts);
        return face;
    });
}

bool FontFace::hasFamily(const std::string& family) const {
    const std::string wanted = folded(family);
    for (const auto& name : families_) {
        if (folded(name) == wanted) return true;
    }
    return false;
}

double FontFace::advance(const std::string& text) const {
    if (text.empty() || !shaper_) return 0;
    hb_buffer_t* buffer = hb_buffer_create();
    // HarfBuzz takes the length as an int, hence the cap; the -1 takes everything from offset 0 to
    // the end.
    hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(std::min<std::size_t>(text.size(), INT32_MAX)),
                       0, -1);
    // Sets script, direction and language from the text itself; hb_shape needs the direction to be
    // set.
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(shaper_, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    double total = 0;
    // load sets no scale on the font, so HarfBuzz keeps to the face's units per em: a total of
    // 3000 at 1000 units per em is 36 points at size 12.
    for (unsigned i = 0; i < count; ++i) total += positions[i].x_advance;
    hb_buffer_destroy(buffer);
    return total;
}

_cairo_font_face* FontFace::cairoFontFace() const {
    return cairo_font_face_reference(cairoFace_);
}

}  // namespace appkit
