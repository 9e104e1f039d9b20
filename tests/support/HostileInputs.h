#pragma once

#include <string>

namespace orvex::test {

// A binary property list of 40 nested arrays that each refer twice to the next: 2^40 leaves once
// expanded. Readers must refuse it rather than expand it.
std::string exponentialBinaryList();

}  // namespace orvex::test
