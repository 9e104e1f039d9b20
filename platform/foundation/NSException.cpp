/*
 * Keeps a name and a reason, of which only the reason appears in the description.
 */
#include "foundation/NSException.h"

namespace foundation {

NSException::NSException(std::string name, std::string reason)
    : name_(std::move(name)), reason_(std::move(reason)) {}

NSException::~NSException() = default;

std::string NSException::description() const {
    return reason_;
}

}  // namespace foundation
