#pragma once

#include <string>

namespace foundation {

// Whether two UTF-8 texts are canonically equivalent Unicode (the same characters, whatever their
// composition), as the platform's text equality compares them. Malformed UTF-8 compares by bytes.
bool isCanonicallyEquivalent(const std::string& a, const std::string& b);

}  // namespace foundation
