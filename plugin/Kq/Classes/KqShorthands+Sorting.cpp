/*
 * Orders strings and file URLs by the platform's localized standard comparison. Both sorts work on
 * a copy and use the same yes-or-no comparison, so texts and paths follow one order. Sorting is
 * stable, which keeps the input order of elements that compare equal.
 */
#include <algorithm>

#include "Kq/Classes/KqShorthands+Sorting.h"
#include "foundation/NSString.h"

namespace kq {

foundation::NSComparisonResult localizedStandardCompare(const std::string& text, const std::string& other) {
    return foundation::NSString::localizedStandardCompare(text, other);
}

bool localizedStandardCompareFinderLike(const std::string& text, const std::string& other) {
    // Equal texts must give false here: std::stable_sort requires a strict ordering.
    return localizedStandardCompare(text, other) == foundation::NSOrderedAscending;
}

bool sortFinderLike(const std::string& text, const std::string& other) {
    return localizedStandardCompareFinderLike(text, other);
}

std::vector<std::string> sortedFinderLike(const std::vector<std::string>& texts) {
    std::vector<std::string> sorted = texts;
    std::stable_sort(sorted.begin(), sorted.end(), localizedStandardCompareFinderLike);
    return sorted;
}

std::vector<std::shared_ptr<foundation::NSURL>> sortedFinderLike(
    const std::vector<std::shared_ptr<foundation::NSURL>>& urls) {
    std::vector<std::shared_ptr<foundation::NSURL>> sorted = urls;
    auto path = [](const std::shared_ptr<foundation::NSURL>& url) {
        // A null URL sorts as an empty path instead of being dereferenced, and stays in the
        // result.
        return url ? url->path() : std::string();
    };
    std::stable_sort(sorted.begin(), sorted.end(), [&](const auto& a, const auto& b) {
        return localizedStandardCompareFinderLike(path(a), path(b));
    });
    return sorted;
}

}  // namespace kq
