#pragma once

#include <memory>
#include <string>

#include "appkit/NSFont.h"
#include "foundation/NSObject.h"

namespace appkit {

// The platform's trait bits (NSFontTraitMask).
enum NSFontTraitMask : unsigned {
    NSItalicFontMask = 0x1,
    NSBoldFontMask = 0x2,
};

// The shared font manager: fonts by family, traits and weight. Safe from any thread.
class NSFontManager : public foundation::NSObject {
public:
    static std::shared_ptr<NSFontManager> sharedFontManager();

    // The family's face nearest to the traits and weight, at the size. The weight runs from 0 to 15
    // (5 regular, 9 bold) and is not looked at when the traits ask for bold. None when the family is
    // not installed (fontconfig would substitute another), except for the system-font names.
    std::shared_ptr<NSFont> fontWithFamily(const std::string& family, unsigned traits, int weight,
                                           CGFloat size) const;
    // The bold and italic bits the font's face carries.
    unsigned traitsOfFont(const NSFont& font) const;
    // The face's weight on the 0 to 15 scale.
    int weightOfFont(const NSFont& font) const;
};

}  // namespace appkit
