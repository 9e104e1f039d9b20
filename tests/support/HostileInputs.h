#pragma once

#include <string>
#include <vector>

namespace orvex::test {

// A binary property list of the given objects, each already encoded (marker byte and contents, with
// references `referenceWidth` bytes wide), the first being the top one.
std::string binaryList(const std::vector<std::string>& objects, int referenceWidth = 1);

// A binary property list of 40 nested arrays that each refer twice to the next: 2^40 leaves once
// expanded. Readers must refuse it rather than expand it.
std::string exponentialBinaryList();

}  // namespace orvex::test
