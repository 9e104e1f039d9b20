/*
 * Finds fonts by family, traits and weight, and reads traits and weight back from a font. The
 * weight lookups in both directions share one table between the 0 to 15 scale and fontconfig's
 * weights; the class keeps no state of its own.
 */
#include "appkit/NSFontManager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "appkit/FontFace.h"

namespace appkit {

namespace {

// fontconfig's weight for each step of the platform's 0 to 15 scale.
constexpr std::array<int, 16> kWeights = {0,   0,   40,  50,  75,  80,  100, 180,
                                          180, 200, 205, 205, 210, 215, 215, 215};
// From this weight on a face counts as bold (fontconfig's demi-bold).
constexpr int kBoldFrom = 180;

}  // namespace

std::shared_ptr<NSFontManager> NSFontManager::sharedFontManager() {
    static auto* manager = new std::shared_ptr<NSFontManager>(std::make_shared<NSFontManager>());
    return *manager;
}

std::shared_ptr<NSFont> NSFontManager::fontWithFamily(const std::string& family, unsigned traits, int weight,
                                                      CGFloat size) const {
    if (!std::isfinite(size) || size < 0 || family.empty()) return nullptr;
    if (size == 0) size = NSFont::kDefaultSize;
    const bool system = NSFont::isSystemFontName(family);
    // The bold trait overrides the weight; otherwise the weight is clamped so that it can index
    // the table, 20 being read as 15.
    const int fcWeight = (traits & NSBoldFontMask)
                             ? FontFace::kBoldWeight
                             : kWeights[static_cast<std::size_t>(std::clamp(weight, 0, 15))];
    const int slant = (traits & NSItalicFontMask) ? FontFace::kItalicSlant : FontFace::kRomanSlant;
    auto face = FontFace::matching(system ? "sans-serif" : family, fcWeight, slant);
    // A substitute family is refused, except for system names, which are meant to resolve to
    // another family.
    if (!face || (!system && !face->hasFamily(family))) return nullptr;
    return std::make_shared<NSFont>(std::move(face), size);
}

unsigned NSFontManager::traitsOfFont(const NSFont& font) const {
    unsigned traits = 0;
    if (font.face().weight() >= kBoldFrom) traits |= NSBoldFontMask;
    if (font.face().slant() != FontFace::kRomanSlant) traits |= NSItalicFontMask;
    return traits;
}

int NSFontManager::weightOfFont(const NSFont& font) const {
    int best = 5;
    for (int step = 0; step < 16; ++step) {
        // The strict comparison keeps the earlier candidate on ties: a face of weight 180 gives
        // step 7, not 8, and one of 90 stays at 5, as 80 and 100 are equally near.
        if (std::abs(kWeights[step] - font.face().weight()) < std::abs(kWeights[best] - font.face().weight()))
            best = step;
    }
    return best;
}

}  // namespace appkit
