#pragma once

// The Finder's order: the platform's localized standard comparison (the user's locale, digit runs by
// their value).

#include <memory>
#include <string>
#include <vector>

#include "foundation/NSRange.h"
#include "foundation/NSURL.h"

namespace kq {

foundation::NSComparisonResult localizedStandardCompare(const std::string& text, const std::string& other);
// True exactly when the text comes first in the Finder's order; false for equal texts.
bool localizedStandardCompareFinderLike(const std::string& text, const std::string& other);
bool sortFinderLike(const std::string& text, const std::string& other);

// A sorted copy in the Finder's order (of the paths, for URLs); elements that compare equal keep their
// order.
std::vector<std::string> sortedFinderLike(const std::vector<std::string>& texts);
std::vector<std::shared_ptr<foundation::NSURL>> sortedFinderLike(
    const std::vector<std::shared_ptr<foundation::NSURL>>& urls);

}  // namespace kq
