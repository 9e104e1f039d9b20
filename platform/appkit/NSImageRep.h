#pragma once

#include "appkit/NSGeometry.h"
#include "foundation/NSObject.h"

namespace appkit {

// One representation of an image: its size in points and its pixel dimensions.
class NSImageRep : public foundation::NSObject {
public:
    NSSize size() const { return size_; }
    void setSize(NSSize size) { size_ = size; }
    virtual int pixelsWide() const = 0;
    virtual int pixelsHigh() const = 0;

protected:
    explicit NSImageRep(NSSize size) : size_(size) {}

private:
    NSSize size_;
};

}  // namespace appkit
