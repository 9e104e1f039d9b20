#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "appkit/NSImageRep.h"

namespace appkit {

// An image representation that keeps a PDF document's first page as vector data. The page's size
// comes from its media box; nothing here draws PDF, so an image that is to be drawn carries a bitmap
// of the same picture beside it.
class NSPDFImageRep : public NSImageRep {
public:
    // nullptr for data that is not a PDF document with a readable media box.
    static std::shared_ptr<NSPDFImageRep> imageRepWithData(const std::vector<std::uint8_t>& data);

    const std::vector<std::uint8_t>& PDFRepresentation() const { return data_; }
    int pixelsWide() const override;
    int pixelsHigh() const override;
    // Nothing here renders PDF, so the representation gives no pixels of its own.
    std::shared_ptr<NSBitmapImageRep> bitmapImageRep() const override { return nullptr; }

    NSPDFImageRep(std::vector<std::uint8_t> data, NSSize size) : NSImageRep(size), data_(std::move(data)) {}

private:
    std::vector<std::uint8_t> data_;
};

}  // namespace appkit
