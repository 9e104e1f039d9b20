/*
 * Builds attributed texts by copying and appending, and sets attributes over their full length.
 * The + operators, aligned and addColorIfMissing work on new texts, so their arguments stay as
 * they were, while +=, addColor, addFont, addAttributes and align change the text they are given.
 * These setters take their range from whole(), and aligned and addColorIfMissing reuse them on
 * copies. attributedStringColored and systemRegularBold hand their one attribute to
 * attributedString.
 */
#include "Kq/Classes/KqShorthands+AttributedText.h"
#include "appkit/NSFontManager.h"
#include "foundation/StandardOutput.h"

namespace kq {

using appkit::NSAttributedString;
using appkit::NSMutableAttributedString;
using foundation::NSMakeRange;

namespace {

// Measured at the moment of the call, so a text that has grown since needs a new range; an empty
// text gives location 0 and length 0.
foundation::NSRange whole(const NSAttributedString& text) {
    return NSMakeRange(0, text.length());
}

std::shared_ptr<appkit::NSParagraphStyle> paragraphStyle(appkit::NSTextAlignment alignment) {
    return std::make_shared<appkit::NSParagraphStyle>(alignment);
}

}  // namespace

NSMutableAttributedString operator+(const NSAttributedString& left, const NSAttributedString& right) {
    NSMutableAttributedString joined(left);
    joined.appendAttributedString(right);
    return joined;
}

NSMutableAttributedString operator+(const NSAttributedString& left, const std::string& right) {
    return left + NSAttributedString(right);
}

NSMutableAttributedString operator+(const std::string& left, const NSAttributedString& right) {
    return NSAttributedString(left) + right;
}

// Appends in place and returns left itself, so appends can be chained without a copy.
NSMutableAttributedString& operator+=(NSMutableAttributedString& left, const NSAttributedString& right) {
    left.appendAttributedString(right);
    return left;
}

NSMutableAttributedString& operator+=(NSMutableAttributedString& left, const std::string& right) {
    left.appendAttributedString(NSAttributedString(right));
    return left;
}

NSMutableAttributedString mutableAttributedString(const NSAttributedString& text) {
    return NSMutableAttributedString(text);
}

NSMutableAttributedString aligned(const NSAttributedString& text, appkit::NSTextAlignment alignment) {
    NSMutableAttributedString copy(text);
    align(copy, alignment);
    return copy;
}

NSMutableAttributedString addColorIfMissing(const NSAttributedString& text,
                                            const std::shared_ptr<appkit::NSColor>& color) {
    // Rebuilt run by run: the runs come in text order, so appending each piece restores the order
    // of the characters. With "ab" in red and "cd" without a colour, "ab" is copied as it is and
    // "cd" gets the given colour.
    NSMutableAttributedString result;
    // Runs need not be the longest possible: a stretch with equal attributes may arrive in several
    // pieces, and each piece is judged by its own attributes, so the result is the same.
    text.enumerateAttributesInRange(
        whole(text), appkit::NSAttributedStringEnumerationLongestEffectiveRangeNotRequired,
        [&](const appkit::NSAttributes& attributes, foundation::NSRange range, bool*) {
            auto part = text.attributedSubstringFromRange(range);
            if (!part) return;
            NSMutableAttributedString piece(*part);
            if (!attributes.count(appkit::NSForegroundColorAttributeName)) addColor(piece, color);
            result.appendAttributedString(piece);
        });
    return result;
}

void addColor(NSMutableAttributedString& text, const std::shared_ptr<appkit::NSColor>& color) {
    text.addAttribute(appkit::NSForegroundColorAttributeName, color, whole(text));
}

void addFont(NSMutableAttributedString& text, const std::shared_ptr<appkit::NSFont>& font) {
    text.addAttribute(appkit::NSFontAttributeName, font, whole(text));
}

void addAttributes(NSMutableAttributedString& text, const appkit::NSAttributes& attributes) {
    text.addAttributes(attributes, whole(text));
}

// A paragraph style already set is replaced as a whole, while attributes under other keys, such as
// font and colour, stay.
void align(NSMutableAttributedString& text, appkit::NSTextAlignment alignment) {
    text.addAttribute(appkit::NSParagraphStyleAttributeName, paragraphStyle(alignment), whole(text));
}

NSAttributedString attributed(const std::string& text) {
    return NSAttributedString(text);
}

NSMutableAttributedString mutableAttributed(const std::string& text) {
    return NSMutableAttributedString(text);
}

NSAttributedString attributedString(const std::string& text, const appkit::NSAttributes& attributes) {
    return NSAttributedString(text, attributes);
}

NSAttributedString attributedString(const std::string& text, const std::string& key,
                                    const foundation::Value& value) {
    return NSAttributedString(text, {{key, value}});
}

NSAttributedString attributedStringColored(const std::string& text,
                                           const std::shared_ptr<appkit::NSColor>& color) {
    return attributedString(text, appkit::NSForegroundColorAttributeName, color);
}

NSAttributedString systemRegularBold(const std::string& text) {
    auto font = appkit::NSFontManager::sharedFontManager()->fontWithFamily(".AppleSystemUIFont",
                                                                           appkit::NSBoldFontMask, 0, 13.0);
    if (!font) font = appkit::NSFont::fontWithName("Helvetica", 13.0);
    // Leaves before a null font could be stored as an attribute value; the caller still gets the
    // text.
    if (!font) {
        foundation::StandardOutput::writeLine("Error creating systemRegularBold attributed string");
        return NSAttributedString(text);
    }
    return attributedString(text, appkit::NSFontAttributeName, font);
}

}  // namespace kq
