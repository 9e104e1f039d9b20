#pragma once

// Dictionaries written to files as binary property lists.

#include <string>

#include "foundation/Value.h"

namespace kq {

// Dictionary.writeAsBinary(to:): the dictionary in the binary format, replacing the file at the path
// (relative to the working folder unless absolute) atomically. False after printing
// "writeAsBinary(to:)" and the reason when a value cannot go into a property list or the file cannot be
// written; the file is then left as it was.
bool writeAsBinary(const foundation::Value::Dictionary& dictionary, const std::string& to);

// NSDictionary.writeAsBinary(_:): the same for a dictionary object; any other value is refused the
// same way.
bool writeAsBinary(const foundation::Value& dictionary, const std::string& path);

}  // namespace kq
