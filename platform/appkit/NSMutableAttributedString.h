#pragma once

#include <memory>
#include <string>

#include "appkit/NSAttributedString.h"

namespace appkit {

// An attributed text that can be changed. Ranges are UTF-16 units; a range past the end changes
// nothing and is logged.
class NSMutableAttributedString : public NSAttributedString {
public:
    NSMutableAttributedString() = default;
    explicit NSMutableAttributedString(const std::string& string, const NSAttributes& attributes = {})
        : NSAttributedString(string, attributes) {}
    explicit NSMutableAttributedString(const NSAttributedString& other) : NSAttributedString(other) {}

    void appendAttributedString(const NSAttributedString& other);
    // Sets each attribute of the dictionary over the range; other attributes stay.
    void addAttributes(const NSAttributes& attributes, foundation::NSRange range);
    void addAttribute(const std::string& name, const foundation::Value& value, foundation::NSRange range);
    // Replaces every attribute over the range with the dictionary.
    void setAttributes(const NSAttributes& attributes, foundation::NSRange range);
    void removeAttribute(const std::string& name, foundation::NSRange range);

private:
    template <class Change>
    void changeRuns(foundation::NSRange range, const char* operation, Change change);
};

}  // namespace appkit
