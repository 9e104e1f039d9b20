/*
 * Checks font lookup by name and by traits, text measurement, comparison and use from several
 * threads. Lookups go through NSFont or NSFontManager, and both give null where no installed face
 * really fits, so the tests check for null before they use a font that might be absent. Measured
 * widths are compared with fixed numbers or with one another. The tests need the DejaVu Sans and
 * DejaVu Serif faces installed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "appkit/FontFace.h"
#include "appkit/NSFont.h"
#include "appkit/NSFontManager.h"

namespace appkit {
namespace {

TEST(NSFont, FindsAnInstalledFaceByEveryKindOfName) {
    // The names are a family, the same in lower case, a PostScript name, a full name with style,
    // and a bold PostScript name. All lead to one family.
    for (const char* name :
         {"DejaVu Sans", "dejavu sans", "DejaVuSans", "DejaVu Sans Bold", "DejaVuSans-Bold"}) {
        auto font = NSFont::fontWithName(name, 13);
        ASSERT_NE(font, nullptr) << name;
        EXPECT_EQ(font->familyName(), "DejaVu Sans") << name;
        EXPECT_EQ(font->pointSize(), 13);
    }
    EXPECT_EQ(NSFont::fontWithName("DejaVuSans-Bold", 13)->fontName(), "DejaVuSans-Bold");
    EXPECT_EQ(NSFont::fontWithName("DejaVu Sans", 13)->fontName(), "DejaVuSans");
}

TEST(NSFont, GivesNoneWhereFontconfigWouldSubstitute) {
    // Fontconfig answers nearly any request with its closest match, so a lookup must compare what
    // it got with what was asked for and give null if they differ.
    EXPECT_EQ(NSFont::fontWithName("Helvetica", 13), nullptr);
    EXPECT_EQ(NSFont::fontWithName("No Such Font Anywhere", 13), nullptr);
    EXPECT_EQ(NSFont::fontWithName("", 13), nullptr);
    // Sizes that make no sense give null as well. NaN needs care, since every ordered comparison
    // with it is false.
    EXPECT_EQ(NSFont::fontWithName("DejaVu Sans", -1), nullptr);
    EXPECT_EQ(NSFont::fontWithName("DejaVu Sans", std::nan("")), nullptr);
}

TEST(NSFont, MapsTheSystemFontNamesToTheDesktopSansSerif) {
    // The sans-serif font depends on the machine's settings, so the expected family is looked up
    // and not written into the test.
    auto desktop = FontFace::matching("sans-serif");
    ASSERT_NE(desktop, nullptr);
    for (const char* name : {".AppleSystemUIFont", ".SFNS-Regular", ".SF NS Text"}) {
        auto font = NSFont::fontWithName(name, 13);
        ASSERT_NE(font, nullptr) << name;
        EXPECT_EQ(font->familyName(), desktop->familyName()) << name;
    }
    // A size of 0 does not make an empty name valid. For the system font, though, 0 stands for the
    // default size.
    EXPECT_EQ(NSFont::fontWithName("", 0), nullptr);
    EXPECT_EQ(NSFont::systemFontOfSize(0)->pointSize(), NSFont::kDefaultSize);
}

TEST(NSFont, MeasuresOneLineWithShapedAdvances) {
    auto font = NSFont::fontWithName("DejaVu Sans", 13);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->sizeOfString("").width, 0);
    // Measured once here with DejaVu Sans 2.37: ascender 1901, descender -483 in 2048 units.
    EXPECT_NEAR(font->lineHeight(), 13.0 * (1901 + 483) / 2048, 1e-9);
    // The height of a line comes from the font and not from the letters in it; at 13 points it is
    // 13 * 2384 / 2048, about 15.13.
    EXPECT_NEAR(font->sizeOfString("Hello").width, 32.9507, 1e-4);
    EXPECT_EQ(font->sizeOfString("Hello").height, font->lineHeight());

    // Widths scale with the size and add up over texts without kerning pairs between them.
    auto doubled = NSFont::fontWithName("DejaVu Sans", 26);
    // Doubling the size doubles the width to within 1e-9, which holds only if advances are not
    // rounded to whole pixels.
    EXPECT_NEAR(doubled->sizeOfString("Hello").width, 2 * font->sizeOfString("Hello").width, 1e-9);
    EXPECT_NEAR(font->sizeOfString("HelloHello").width, 2 * font->sizeOfString("Hello").width, 1e-9);
    // Kerning counts: "AV" is narrower than "A" and "V" side by side.
    EXPECT_LT(font->sizeOfString("AV").width, font->sizeOfString("A").width + font->sizeOfString("V").width);
    // Bold is wider.
    EXPECT_GT(NSFont::fontWithName("DejaVu Sans Bold", 13)->sizeOfString("Hello").width,
              font->sizeOfString("Hello").width);
}

TEST(NSFont, ComparesByFaceAndSize) {
    auto a = NSFont::fontWithName("DejaVu Sans", 13);
    // Two names for one face give equal fonts. A change of size or of weight alone is enough to
    // make them differ.
    EXPECT_TRUE(a->isEqual(*NSFont::fontWithName("DejaVuSans", 13)));
    EXPECT_FALSE(a->isEqual(*NSFont::fontWithName("DejaVuSans", 14)));
    EXPECT_FALSE(a->isEqual(*NSFont::fontWithName("DejaVuSans-Bold", 13)));
    EXPECT_EQ(a->description(), "DejaVuSans 13.00 pt.");
}

TEST(NSFontManager, FindsFacesByFamilyTraitsAndWeight) {
    auto manager = NSFontManager::sharedFontManager();
    // Weight 0 comes with the bold trait here, and the trait alone is enough to find the bold
    // face.
    auto bold = manager->fontWithFamily("DejaVu Sans", NSBoldFontMask, 0, 13);
    ASSERT_NE(bold, nullptr);
    EXPECT_EQ(bold->fontName(), "DejaVuSans-Bold");
    EXPECT_EQ(manager->traitsOfFont(*bold), unsigned{NSBoldFontMask});
    EXPECT_EQ(manager->weightOfFont(*bold), 9);

    auto regular = manager->fontWithFamily("DejaVu Sans", 0, 5, 13);
    EXPECT_EQ(regular->fontName(), "DejaVuSans");
    EXPECT_EQ(manager->traitsOfFont(*regular), 0u);
    EXPECT_EQ(manager->weightOfFont(*regular), 5);
    // Bold can also be asked for by weight: no traits and weight 9 give the same face as the bold
    // mask.
    EXPECT_EQ(manager->fontWithFamily("DejaVu Sans", 0, 9, 13)->fontName(), "DejaVuSans-Bold");

    // The bold mask wins over the regular weight 5. DejaVu names its slanted face Oblique, and it
    // is still reported with the italic trait.
    auto italicBold = manager->fontWithFamily("DejaVu Sans", NSBoldFontMask | NSItalicFontMask, 5, 13);
    EXPECT_EQ(italicBold->fontName(), "DejaVuSans-BoldOblique");
    EXPECT_EQ(manager->traitsOfFont(*italicBold), unsigned{NSBoldFontMask | NSItalicFontMask});

    EXPECT_EQ(manager->fontWithFamily("Helvetica", NSBoldFontMask, 0, 13), nullptr);
    // System font names work here too, and the traits apply to the face that stands in for them.
    auto system = manager->fontWithFamily(".AppleSystemUIFont", NSBoldFontMask, 0, 13);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(manager->traitsOfFont(*system), unsigned{NSBoldFontMask});
}

TEST(NSFontConcurrency, MeasuresFromSeveralThreadsAtOnce) {
    // Worked out before any thread starts, as the single-threaded answer the threads must match.
    const double expected = NSFont::fontWithName("DejaVu Sans", 13)->sizeOfString("Concurrent").width;
    std::vector<std::thread> threads;
    // Sized in advance so that each thread writes its own element and the vector never moves while
    // they run.
    std::vector<double> widths(4);
    for (int t = 0; t < 4; ++t) {
        // The index is captured by value because the loop goes on changing it; widths is shared by
        // reference.
        threads.emplace_back([&, t] {
            // Odd sizes use the Sans face and even ones the Serif, so the threads keep asking for
            // different faces and sizes at the same time.
            for (int size = 8; size < 40; ++size) {
                auto font = NSFont::fontWithName(size % 2 ? "DejaVu Sans" : "DejaVu Serif", size);
                widths[t] = font->sizeOfString("Concurrent").width;
            }
            widths[t] = NSFont::fontWithName("DejaVu Sans", 13)->sizeOfString("Concurrent").width;
        });
    }
    // All threads must be joined before widths is read. The comparison is then exact, as the same
    // text, face and size must give the same number.
    for (auto& thread : threads) thread.join();
    for (double width : widths) EXPECT_EQ(width, expected);
}

}  // namespace
}  // namespace appkit
