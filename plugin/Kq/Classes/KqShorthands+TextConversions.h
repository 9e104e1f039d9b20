#pragma once

// Texts to and from Base64, and texts as file paths to reveal or open.

#include <optional>
#include <string>

#include "foundation/Value.h"

namespace kq {

// The text's bytes in standard Base64 on one line. Present for every text.
std::optional<std::string> base64(const std::string& text);
// The bytes the text encodes, every character outside the Base64 alphabet skipped; none when what
// remains is not Base64.
std::optional<foundation::Value::Bytes> base64Data(const std::string& text);
// The text decoded strictly (no character outside the alphabet, not even a line break) and read as
// UTF-8; none when either step fails.
std::optional<std::string> fromBase64(const std::string& text);
std::optional<std::string> base64DecodedString(const std::string& text);

// When something exists at the path, the file manager shows it selected; otherwise nothing happens.
void fileShowInFinder(const std::string& path);
// When something exists at the path, it opens with its default application; otherwise nothing happens.
void fileOpen(const std::string& path);

}  // namespace kq
