#pragma once

// Attributed texts: joining, whole-text attributes (colour, font, alignment) and attributed texts made
// from plain ones. Every attribute goes over the whole text (0 to its length in UTF-16 units).

#include <memory>
#include <string>

#include "appkit/NSAttributedString.h"
#include "appkit/NSColor.h"
#include "appkit/NSFont.h"
#include "appkit/NSMutableAttributedString.h"
#include "appkit/NSParagraphStyle.h"

namespace kq {

// Joining: a new text, each part keeping its own attributes; plain text joins without attributes.
appkit::NSMutableAttributedString operator+(const appkit::NSAttributedString& left,
                                            const appkit::NSAttributedString& right);
appkit::NSMutableAttributedString operator+(const appkit::NSAttributedString& left, const std::string& right);
appkit::NSMutableAttributedString operator+(const std::string& left, const appkit::NSAttributedString& right);
appkit::NSMutableAttributedString& operator+=(appkit::NSMutableAttributedString& left,
                                              const appkit::NSAttributedString& right);
appkit::NSMutableAttributedString& operator+=(appkit::NSMutableAttributedString& left,
                                              const std::string& right);

appkit::NSMutableAttributedString mutableAttributedString(const appkit::NSAttributedString& text);
// A copy whose whole length has a new paragraph style with the alignment, replacing any it had.
appkit::NSMutableAttributedString aligned(const appkit::NSAttributedString& text,
                                          appkit::NSTextAlignment alignment);
// A copy with the colour as foreground colour wherever none was set; the text itself is not changed.
appkit::NSMutableAttributedString addColorIfMissing(const appkit::NSAttributedString& text,
                                                    const std::shared_ptr<appkit::NSColor>& color);

// Changes over the whole text.
void addColor(appkit::NSMutableAttributedString& text, const std::shared_ptr<appkit::NSColor>& color);
void addFont(appkit::NSMutableAttributedString& text, const std::shared_ptr<appkit::NSFont>& font);
void addAttributes(appkit::NSMutableAttributedString& text, const appkit::NSAttributes& attributes);
void align(appkit::NSMutableAttributedString& text, appkit::NSTextAlignment alignment);

// Attributed texts from plain ones.
appkit::NSAttributedString attributed(const std::string& text);
appkit::NSMutableAttributedString mutableAttributed(const std::string& text);
appkit::NSAttributedString attributedString(const std::string& text, const appkit::NSAttributes& attributes);
appkit::NSAttributedString attributedString(const std::string& text, const std::string& key,
                                            const foundation::Value& value);
appkit::NSAttributedString attributedStringColored(const std::string& text,
                                                   const std::shared_ptr<appkit::NSColor>& color);
// The text in the bold system font of 13 points, else Helvetica at 13 points; without attributes (and
// a line on standard output) when neither exists.
appkit::NSAttributedString systemRegularBold(const std::string& text);

}  // namespace kq
