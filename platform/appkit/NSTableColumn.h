#pragma once

#include <string>

#include "foundation/NSObject.h"

namespace appkit {

// A column of a table view: an identifier, a header title and a width in points.
class NSTableColumn : public foundation::NSObject {
public:
    explicit NSTableColumn(std::string identifier, std::string title = "", double width = 100);
    const std::string& identifier() const { return identifier_; }
    void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }
    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    double width() const { return width_; }
    void setWidth(double width) { width_ = width; }

private:
    std::string identifier_;
    std::string title_;
    double width_;
};

}  // namespace appkit
