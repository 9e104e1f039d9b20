/*
 * Holds the parts of the collection helpers that need no template in the header: the count check
 * behind prefix and suffix, its logging, and the two averages, which share one template.
 */
#include <algorithm>

#include "Kq/Classes/KqShorthands+Collections.h"
#include "foundation/SystemLog.h"

namespace kq {

namespace detail {

void logRefusedCollectionArgument(const std::string& member, std::int64_t value, std::size_t count) {
    foundation::NSLog("%@ refuses %@ for a collection of %@ elements",
                      {member, std::to_string(value), std::to_string(count)});
}

std::size_t takenCount(const std::string& member, std::int64_t n, std::size_t count) {
    if (n < 0) {
        logRefusedCollectionArgument(member, n, count);
        return 0;
    }
    // The negative case must be gone before this cast, since -1 would become a huge unsigned
    // number and take all elements. With a count of 3, n = 5 gives 3 and n = 2 gives 2.
    return std::min<std::size_t>(static_cast<std::uint64_t>(n), count);
}

}  // namespace detail

namespace {

template <class T>
double averageOf(const std::vector<T>& array) {
    if (array.empty()) return 0;
    double sum = 0;
    for (T element : array) sum += static_cast<double>(element);
    return sum / static_cast<double>(array.size());
}

}  // namespace

double average(const std::vector<std::int64_t>& array) {
    return averageOf(array);
}

double average(const std::vector<double>& array) {
    return averageOf(array);
}

}  // namespace kq
