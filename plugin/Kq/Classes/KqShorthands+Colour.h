#pragma once

// Colours as HSBA text: hue, saturation, brightness and alpha joined by "," with no spaces.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "appkit/NSColor.h"

namespace kq {

// Each component as the default number text ("0.0,1.0,1.0,1.0"). Every colour of the platform has a
// device RGB form, so the text is always there; the optional keeps room for colours that have none.
std::optional<std::string> hsbaStringValue(const appkit::NSColor& color);
// Each component "%.<decimals>f" in the user's locale: a decimal comma makes more than four parts.
std::optional<std::string> hsbaStringValue(const appkit::NSColor& color, std::int64_t decimals);
// With 2 decimals.
std::optional<std::string> hsbaStringValueFormatted(const appkit::NSColor& color);
// A device colour from HSBA text of exactly four parts, each read as a float with the C locale's
// point and no white space (a part that cannot be read counts as 0), not clamped; nil otherwise.
std::shared_ptr<appkit::NSColor> hsbaColor(const std::string& text);

}  // namespace kq
