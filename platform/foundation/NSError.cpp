/*
 * Stores an error's parts and joins them into one line of text, with the description quoted but
 * not escaped.
 */
#include "foundation/NSError.h"

namespace foundation {

NSError::NSError(std::string domain, long code, std::string localizedDescription)
    : domain_(std::move(domain)), code_(code), localizedDescription_(std::move(localizedDescription)) {}

std::string NSError::description() const {
    return "Error Domain=" + domain_ + " Code=" + std::to_string(code_) + " \"" + localizedDescription_ + "\"";
}

}  // namespace foundation
