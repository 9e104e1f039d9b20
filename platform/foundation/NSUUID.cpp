#include "foundation/NSUUID.h"

#include <uuid/uuid.h>

namespace foundation {

std::shared_ptr<NSUUID> NSUUID::UUID() {
    uuid_t raw;
    uuid_generate_random(raw);
    Bytes bytes;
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
