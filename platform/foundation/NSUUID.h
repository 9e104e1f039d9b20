#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/NSObject.h"

namespace foundation {

// A universally unique identifier (RFC 4122, version 4 when made by UUID()).
class NSUUID : public NSObject {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    // A new random identifier.
    static std::shared_ptr<NSUUID> UUID();
    explicit NSUUID(const Bytes& bytes) : bytes_(bytes) {}

    // The standard text form: 36 characters, upper-case hexadecimal digits in groups of 8-4-4-4-12.
    std::string UUIDString() const;
    const Bytes& bytes() const { return bytes_; }
    std::string description() const override { return UUIDString(); }

private:
    Bytes bytes_;
};

}  // namespace foundation
