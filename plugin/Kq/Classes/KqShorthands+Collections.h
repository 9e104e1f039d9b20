#pragma once

// The library's array, set and dictionary conveniences. Arrays are std::vector, sets
// std::unordered_set and dictionaries std::unordered_map, all values: the mutating members change the
// receiver in place, the others return a new value. Searches are linear scans by equality from the
// front, so the comparable-element members also serve types that cannot be hashed.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kq {

namespace detail {

// Logs a refused count or index; the member then answers as its comment says.
void logRefusedCollectionArgument(const std::string& member, std::int64_t value, std::size_t count);

// How many of `count` elements a prefix or suffix of n takes: n, at most the count; 0, logged, for a
// negative n.
std::size_t takenCount(const std::string& member, std::int64_t n, std::size_t count);

template <class T>
std::optional<std::size_t> firstIndex(const std::vector<T>& array, const T& element) {
    auto it = std::find(array.begin(), array.end(), element);
    if (it == array.end()) return std::nullopt;
    return static_cast<std::size_t>(it - array.begin());
}

// Puts the element at the first pivot's index plus the offset (0: before it, 1: after it).
template <class T>
void insert(std::vector<T>& array, const T& element, const T& pivotElement, std::size_t atOffset) {
    auto pivot = firstIndex(array, pivotElement);
    if (!pivot) return;
    array.insert(array.begin() + static_cast<std::ptrdiff_t>(*pivot + atOffset), element);
}

// Moves the first occurrence of the element next to the first pivot. The array's own element is the
// one put back, not the argument. Both arguments are copies: either may be an element of the array,
// which the move shifts.
template <class T>
void move(std::vector<T>& array, const T element, const T pivotElement, std::size_t atOffset) {
    auto from = firstIndex(array, element);
    if (!from) return;
    if (!firstIndex(array, pivotElement)) return;
    if (element == pivotElement) return;
    T moving = std::move(array[*from]);
    array.erase(array.begin() + static_cast<std::ptrdiff_t>(*from));
    auto pivot = firstIndex(array, pivotElement);
    array.insert(array.begin() + static_cast<std::ptrdiff_t>(*pivot + atOffset), std::move(moving));
}

}  // namespace detail

// The first n elements; the whole array when n reaches the count. A negative n is refused (logged)
// and gives the empty array.
template <class T>
std::vector<T> prefix(const std::vector<T>& array, std::int64_t n) {
    const auto count = static_cast<std::ptrdiff_t>(detail::takenCount("prefix(_:)", n, array.size()));
    return std::vector<T>(array.begin(), array.begin() + count);
}

// The last n elements in their order; the whole array when n reaches the count. A negative n is
// refused (logged) and gives the empty array.
template <class T>
std::vector<T> suffix(const std::vector<T>& array, std::int64_t n) {
    const auto count = static_cast<std::ptrdiff_t>(detail::takenCount("suffix(_:)", n, array.size()));
    return std::vector<T>(array.end() - count, array.end());
}

template <class T>
void appendFirst(std::vector<T>& array, T element) {
    array.insert(array.begin(), std::move(element));
}

// (count - 1) / 2, the lower middle for an even count; none for an empty array.
template <class T>
std::optional<std::int64_t> middleIndex(const std::vector<T>& array) {
    if (array.empty()) return std::nullopt;
    return static_cast<std::int64_t>((array.size() - 1) / 2);
}

// Each element under its key, in array order: of elements with the same key the last one stays.
template <class T, class KeyFunction>
auto toDictionary(const std::vector<T>& array, KeyFunction with) {
    using Key = std::decay_t<decltype(with(array.front()))>;
    std::unordered_map<Key, T> dictionary;
    for (const T& element : array) dictionary.insert_or_assign(with(element), element);
    return dictionary;
}

template <class T>
std::vector<T> arrayValue(const std::unordered_set<T>& set) {
    return std::vector<T>(set.begin(), set.end());
}

template <class T>
std::unordered_set<T> setValue(const std::vector<T>& array) {
    return std::unordered_set<T>(array.begin(), array.end());
}

// A new empty dictionary of the receiver's types; not a test for emptiness.
template <class K, class V>
std::unordered_map<K, V> empty(const std::unordered_map<K, V>&) {
    return {};
}

template <class T>
void appendUnique(std::vector<T>& array, const T& element) {
    if (!detail::firstIndex(array, element)) array.push_back(element);
}

// Inserts at the index unless an equal element is present. An index outside 0...count is refused
// (logged) and changes nothing.
template <class T>
void insertUnique(std::vector<T>& array, const T& element, std::int64_t at) {
    if (detail::firstIndex(array, element)) return;
    if (at < 0 || static_cast<std::uint64_t>(at) > array.size()) {
        detail::logRefusedCollectionArgument("insertUnique(_:at:)", at, array.size());
        return;
    }
    array.insert(array.begin() + static_cast<std::ptrdiff_t>(at), element);
}

template <class T>
std::vector<T> uniqueItems(const std::vector<T>& array) {
    std::vector<T> unique;
    for (const T& element : array) appendUnique(unique, element);
    return unique;
}

template <class T>
std::vector<T> appending(const std::vector<T>& array, const T& element) {
    std::vector<T> copy = array;
    copy.push_back(element);
    return copy;
}

template <class T>
void removeFirst(std::vector<T>& array, const T& element) {
    if (auto index = detail::firstIndex(array, element)) {
        array.erase(array.begin() + static_cast<std::ptrdiff_t>(*index));
    }
}

// The argument is copied first: it may be an element of the array, which the removal overwrites.
template <class T>
void removeAll(std::vector<T>& array, const T& element) {
    const T removed = element;
    std::erase(array, removed);
}

template <class T>
std::vector<T> removingAll(const std::vector<T>& array, const T& element) {
    std::vector<T> copy = array;
    removeAll(copy, element);
    return copy;
}

// insert(_:before:) and insert(_:after:): next to the first occurrence of the pivot; nothing when it is
// absent.
template <class T>
void insertBefore(std::vector<T>& array, const T& element, const T& before) {
    detail::insert(array, element, before, 0);
}
template <class T>
void insertAfter(std::vector<T>& array, const T& element, const T& after) {
    detail::insert(array, element, after, 1);
}

// move(_:before:) and move(_:after:): nothing when either is absent or they are equal.
template <class T>
void moveBefore(std::vector<T>& array, const T& element, const T& before) {
    detail::move(array, element, before, 0);
}
template <class T>
void moveAfter(std::vector<T>& array, const T& element, const T& after) {
    detail::move(array, element, after, 1);
}

// The sum, from the first element on and in double precision, divided by the count; 0 for no elements.
double average(const std::vector<std::int64_t>& array);
double average(const std::vector<double>& array);

}  // namespace kq
