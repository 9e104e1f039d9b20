/*
 * Accepts data that starts with the PDF signature and takes the page size from the first media box
 * found in the raw bytes. The data is kept whole, and the pixel dimensions are derived from that
 * size.
 */
#include "appkit/NSPDFImageRep.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace appkit {

namespace {

// The numbers after the first "/MediaBox [": x0 y0 x1 y1.
bool readMediaBox(std::string_view text, double box[4]) {
    std::size_t at = text.find("/MediaBox");
    if (at == std::string_view::npos) return false;
    at = text.find('[', at);
    if (at == std::string_view::npos) return false;
    const char* p = text.data() + at + 1;
    const char* end = text.data() + text.size();
    for (int i = 0; i < 4; ++i) {
        while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) ++p;
        auto [next, error] = std::from_chars(p, end, box[i]);
        // from_chars also parses "inf" and "nan", which are refused here.
        if (error != std::errc() || !std::isfinite(box[i])) return false;
        p = next;
    }
    return true;
}

}  // namespace

std::shared_ptr<NSPDFImageRep> NSPDFImageRep::imageRepWithData(const std::vector<std::uint8_t>& data) {
    std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    if (!text.starts_with("%PDF-")) return nullptr;
    double box[4];
    if (!readMediaBox(text, box)) return nullptr;
    // The box holds two corners, so 10 10 622 802 gives 612 by 792.
    const double width = box[2] - box[0], height = box[3] - box[1];
    // The upper bound also keeps the int casts in pixelsWide() and pixelsHigh() in range.
    if (!(width > 0 && height > 0 && width < 1e7 && height < 1e7)) return nullptr;
    return std::make_shared<NSPDFImageRep>(data, NSSize{width, height});
}

int NSPDFImageRep::pixelsWide() const {
    // Rounds up so that a partial point still gets a pixel: 595.28 gives 596.
    return static_cast<int>(std::ceil(size().width));
}

int NSPDFImageRep::pixelsHigh() const {
    return static_cast<int>(std::ceil(size().height));
}

}  // namespace appkit
