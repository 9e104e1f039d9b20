#pragma once

#include <optional>
#include <string>

#include "foundation/Value.h"

namespace kq {

// The bytes as upper-case hexadecimal text, two characters per byte; "" for no bytes.
std::string hexString(const foundation::Value::Bytes& data);
// The 20-byte SHA-1 digest of the bytes; nothing when the digest call fails.
std::optional<foundation::Value::Bytes> sha1Hash(const foundation::Value::Bytes& data);

}  // namespace kq
