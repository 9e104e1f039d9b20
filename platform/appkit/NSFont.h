#pragma once

#include <memory>
#include <string>

#include "appkit/NSGeometry.h"
#include "foundation/NSObject.h"

namespace appkit {

class FontFace;

// A face of the installed fonts at a size in points. A name or family that fontconfig can only
// substitute gives no font, as the platform gives none for a font it does not have; the platform's
// system-font names (".AppleSystemUIFont" and its kin) stand for the desktop's sans-serif face.
// Immutable; safe from any thread.
class NSFont : public foundation::NSObject {
public:
    NSFont(std::shared_ptr<const FontFace> face, CGFloat pointSize);

    // By PostScript name ("DejaVuSans-Bold"), full name ("DejaVu Sans Bold") or family name ("DejaVu
    // Sans"), letter case ignored. A size of 0 means the user's default size (12 points); a negative
    // or non-finite size gives none.
    static std::shared_ptr<NSFont> fontWithName(const std::string& fontName, CGFloat fontSize);
    static std::shared_ptr<NSFont> systemFontOfSize(CGFloat fontSize);
    static std::shared_ptr<NSFont> boldSystemFontOfSize(CGFloat fontSize);
    // True for the names the platform gives its own interface font.
    static bool isSystemFontName(const std::string& name);
    // The size the platform uses when none is given.
    static constexpr CGFloat kDefaultSize = 12;

    const std::string& fontName() const;  // the PostScript name
    const std::string& familyName() const;
    const std::string& displayName() const;  // the full name
    CGFloat pointSize() const { return pointSize_; }
    // Line metrics at the font's size, in points; the descender is below the baseline, so negative.
    CGFloat ascender() const;
    CGFloat descender() const;
    CGFloat leading() const;
    // The height of one line: ascender − descender + leading.
    CGFloat lineHeight() const;

    // The size of the text drawn on one line in this font and nothing else: the width is the sum of
    // the shaped advances (kerning counts), the height one line height; the empty text is 0 wide.
    NSSize sizeOfString(const std::string& text) const;

    const FontFace& face() const { return *face_; }
    // Same face at the same size.
    bool isEqual(const NSFont& other) const;
    // "DejaVuSans 13.00 pt."
    std::string description() const override;

private:
    std::shared_ptr<const FontFace> face_;
    CGFloat pointSize_;
};

}  // namespace appkit
