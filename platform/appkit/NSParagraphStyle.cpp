/*
 * Describes a paragraph style by its alignment's number, "Alignment 2" for Center.
 */
#include "appkit/NSParagraphStyle.h"

#include <string>

namespace appkit {

std::string NSParagraphStyle::description() const {
    return "Alignment " + std::to_string(static_cast<long>(alignment_));
}

}  // namespace appkit
