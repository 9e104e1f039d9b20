#include "foundation/NSUUID.h"

#include <sys/random.h>
#include <uuid/uuid.h>

namespace foundation {

std::shared_ptr<NSUUID> NSUUID::UUID() {
    Bytes bytes;
    // Sixteen bytes from the kernel's generator with the version 4 and variant bits set; libuuid reseeds
    // the C library's generator at every call, which costs more than the rest of a companion query.
    if (getrandom(bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size())) {
        bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
        bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
        return std::make_shared<NSUUID>(bytes);
    }
    uuid_t raw;
    uuid_generate_random(raw);
    std::copy(std::begin(raw), std::end(raw), bytes.begin());
    return std::make_shared<NSUUID>(bytes);
}

std::string NSUUID::UUIDString() const {
    uuid_t raw;
    std::copy(bytes_.begin(), bytes_.end(), std::begin(raw));
    char text[37];
    uuid_unparse_upper(raw, text);
    return std::string(text, 36);
}

}  // namespace foundation
