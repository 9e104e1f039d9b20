/*
 * Turns font names and sizes into shared font objects and scales the face's design-unit metrics to
 * points. Each lookup rejects a negative or non-finite size, replaces 0 with the default, and
 * returns null when no acceptable face is found. The accessors and metrics then read straight
 * through the face, so a font must be built with a non-null one.
 */
#include "appkit/NSFont.h"

#include <cmath>
#include <cstdio>

#include "appkit/FontFace.h"

namespace appkit {

namespace {

// The face the desktop draws its interface text with.
constexpr const char* kDesktopSansSerif = "sans-serif";

bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

}  // namespace

NSFont::NSFont(std::shared_ptr<const FontFace> face, CGFloat pointSize)
    : face_(std::move(face)), pointSize_(pointSize) {}

bool NSFont::isSystemFontName(const std::string& name) {
    return startsWith(name, ".AppleSystemUIFont") || startsWith(name, ".SFNS") || startsWith(name, ".SF NS");
}

std::shared_ptr<NSFont> NSFont::fontWithName(const std::string& fontName, CGFloat fontSize) {
    if (!std::isfinite(fontSize) || fontSize < 0) return nullptr;
    if (fontSize == 0) fontSize = kDefaultSize;
    if (isSystemFontName(fontName)) {
        // A system name chooses its weight by text alone: ".SFNS-Bold" gives the bold face, a name
        // without "Bold" the regular one.
        const bool bold = fontName.find("Bold") != std::string::npos;
        return bold ? boldSystemFontOfSize(fontSize) : systemFontOfSize(fontSize);
    }
    if (fontName.empty()) return nullptr;
    auto face = FontFace::named(fontName);
    if (!face) {
        face = FontFace::matching(fontName, FontFace::kRegularWeight, FontFace::kRomanSlant);
        // Matching may hand back a substitute for an unknown family, so the face counts only if it
        // carries the requested name.
        if (face && !face->hasFamily(fontName)) face = nullptr;
    }
    return face ? std::make_shared<NSFont>(std::move(face), fontSize) : nullptr;
}

std::shared_ptr<NSFont> NSFont::systemFontOfSize(CGFloat fontSize) {
    if (!std::isfinite(fontSize) || fontSize < 0) return nullptr;
    auto face = FontFace::matching(kDesktopSansSerif, FontFace::kRegularWeight, FontFace::kRomanSlant);
    return face ? std::make_shared<NSFont>(std::move(face), fontSize == 0 ? kDefaultSize : fontSize)
                : nullptr;
}

std::shared_ptr<NSFont> NSFont::boldSystemFontOfSize(CGFloat fontSize) {
    if (!std::isfinite(fontSize) || fontSize < 0) return nullptr;
    auto face = FontFace::matching(kDesktopSansSerif, FontFace::kBoldWeight, FontFace::kRomanSlant);
    return face ? std::make_shared<NSFont>(std::move(face), fontSize == 0 ? kDefaultSize : fontSize)
                : nullptr;
}

const std::string& NSFont::fontName() const {
    return face_->postScriptName();
}
const std::string& NSFont::familyName() const {
    return face_->familyName();
}
const std::string& NSFont::displayName() const {
    return face_->fullName();
}

CGFloat NSFont::ascender() const {
    // With 1000 units per em, an ascender of 800 at 12 points is 800 * 12 / 1000 = 9.6.
    return face_->ascender() * pointSize_ / face_->unitsPerEm();
}
CGFloat NSFont::descender() const {
    return face_->descender() * pointSize_ / face_->unitsPerEm();
}
CGFloat NSFont::leading() const {
    return face_->lineGap() * pointSize_ / face_->unitsPerEm();
}
CGFloat NSFont::lineHeight() const {
    // Subtracting the negative descender adds its depth: 9.6 - (-2.4) + 1.2 gives 13.2.
    return ascender() - descender() + leading();
}

NSSize NSFont::sizeOfString(const std::string& text) const {
    return NSSize{face_->advance(text) * pointSize_ / face_->unitsPerEm(), lineHeight()};
}

bool NSFont::isEqual(const NSFont& other) const {
    // Sizes must match exactly. Separately loaded face objects still compare equal when file and
    // index agree; the index tells apart faces within one font file.
    return pointSize_ == other.pointSize_ &&
           (face_ == other.face_ ||
            (face_->file() == other.face_->file() && face_->index() == other.face_->index()));
}

std::string NSFont::description() const {
    char size[64];
    std::snprintf(size, sizeof size, " %.2f pt.", pointSize_);
    return fontName() + size;
}

}  // namespace appkit
