#pragma once

#include <memory>

#include "foundation/NSObject.h"

namespace appkit {

// The platform's text alignments, with its values.
enum class NSTextAlignment : long {
    Left = 0,
    Right = 1,
    Center = 2,
    Justified = 3,
    Natural = 4,
};

// A paragraph's layout settings (the platform's mutable paragraph style); of them only the alignment is
// kept. Equal when the settings are.
class NSParagraphStyle : public foundation::NSObject {
public:
    NSParagraphStyle() = default;
    explicit NSParagraphStyle(NSTextAlignment alignment) : alignment_(alignment) {}

    NSTextAlignment alignment() const { return alignment_; }
    void setAlignment(NSTextAlignment alignment) { alignment_ = alignment; }
    bool isEqual(const NSParagraphStyle& other) const { return alignment_ == other.alignment_; }
    std::string description() const override;

private:
    NSTextAlignment alignment_ = NSTextAlignment::Natural;
};

}  // namespace appkit
