/*
 * Converts between Value trees and libplist node trees, and reads and writes those trees as XML or
 * binary bytes. Incoming bytes become nodes directly when they are XML, but go through a Value
 * first when they are binary. A Value passes problemAt before nodeFromValue builds nodes from it,
 * because the building step reports no errors. Writing ends by parsing the fresh bytes again and
 * comparing the two trees as Values. Each PropertyList owns its node tree alone: copies are deep,
 * moves leave a null node, and the destructor frees what is left.
 */
#include "foundation/PropertyList.h"

#include <plist/plist.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "foundation/BinaryPropertyListReader.h"
#include "foundation/BinaryPropertyListWriter.h"
#include "foundation/NSStringEncoding.h"

namespace foundation {

namespace {

// Property-list dates are whole seconds from the reference date in a signed 32-bit count in libplist.
constexpr double earliestDate = std::numeric_limits<std::int32_t>::min();
constexpr double latestDate = std::numeric_limits<std::int32_t>::max();

// Walks the value depth first and returns the first problem found, or nullopt when there is none.
// The root counts as depth 1, so 256 levels pass and a value on the 257th is refused before its
// contents are looked at.
std::optional<std::string> problemAt(const Value& value, int depth, PropertyList::Dates dates) {
    if (depth > PropertyList::maximumDepth) return "it is nested too deeply";
    switch (value.kind()) {
        case Value::Kind::Nil:
            return "nil is not a property-list value";
        case Value::Kind::Null:
            return "null is not a property-list value";
        case Value::Kind::Object:
            return "an object of kind " + value.description() + " is not a property-list value";
        case Value::Kind::String:
            // Nodes are built from C strings, so a text with a NUL in the middle would be stored
            // only up to that NUL.
            if (value.stringPtr()->find('\0') != std::string::npos) return "a text holds a NUL character";
            if (!isValidUTF8(*value.stringPtr())) return "a text is not valid UTF-8";
            return std::nullopt;
        case Value::Kind::Date: {
            double seconds = *value.dateValue();
            if (dates == PropertyList::Dates::Any) return std::nullopt;
            // The negated test also refuses NaN, for which both comparisons are false. The upper
            // bound lies one past the maximum because nodeFromValue floors fractions: 2147483647.5
            // still fits as 2147483647, while 2147483648 does not.
            if (!(seconds >= earliestDate && seconds < latestDate + 1))
                return "a date is out of the storable range";
            return std::nullopt;
        }
        case Value::Kind::Array:
            for (const auto& item : *value.array()) {
                if (auto problem = problemAt(item, depth + 1, dates)) return problem;
            }
            return std::nullopt;
        case Value::Kind::Dictionary:
            for (const auto& [key, item] : *value.dictionary()) {
                if (key.find('\0') != std::string::npos) return "a key holds a NUL character";
                if (!isValidUTF8(key)) return "a key is not valid UTF-8";
                if (auto problem = problemAt(item, depth + 1, dates)) return problem;
            }
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

// Only called on values problemAt accepted.
plist_t nodeFromValue(const Value& value) {
    switch (value.kind()) {
        case Value::Kind::Bool:
            return plist_new_bool(*value.boolean() ? 1 : 0);
        case Value::Kind::Integer:
            // A negative integer travels as its two's-complement bits: -1 goes in as
            // 18446744073709551615, and valueFromNode casts it back to -1.
            return plist_new_uint(static_cast<std::uint64_t>(*value.integer()));
        case Value::Kind::UnsignedInteger:
            // libplist writes every 64-bit integer as a signed one, which would turn this number
            // negative: its nearest real is the closest a list can hold.
            return plist_new_real(*value.number());
        case Value::Kind::Double: {
            // The XML writer drops the sign of zero; store the zero it will read back.
            double d = *value.number();
            return plist_new_real(d == 0 ? 0.0 : d);
        }
        case Value::Kind::String:
            return plist_new_string(value.stringPtr()->c_str());
        case Value::Kind::Data: {
            const auto& bytes = *value.bytes();
            return plist_new_data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        }
        case Value::Kind::Date:
            // Flooring rounds towards the past on both sides of the reference date: 1.5 becomes 1
            // and -1.5 becomes -2. The cast is in range because problemAt checked the date.
            return plist_new_date(static_cast<std::int32_t>(std::floor(*value.dateValue())), 0);
        case Value::Kind::Array: {
            plist_t array = plist_new_array();
            // The array takes ownership of each node appended, so freeing the root frees the whole
            // tree.
            for (const auto& item : *value.array()) plist_array_append_item(array, nodeFromValue(item));
            return array;
        }
        case Value::Kind::Dictionary: {
            plist_t dictionary = plist_new_dict();
            for (const auto& [key, item] : *value.dictionary()) {
                // Passing the key as a C string loses nothing, since problemAt refused keys with a
                // NUL.
                plist_dict_set_item(dictionary, key.c_str(), nodeFromValue(item));
            }
            return dictionary;
        }
        default:
            return nullptr;
    }
}

// Builds a Value that shares nothing with the node: texts and bytes are copied out, since the
// pointers libplist hands back belong to the node. A node kind with no Value counterpart gives
// nil, which the array and dictionary cases drop.
Value valueFromNode(plist_t node) {
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            std::uint8_t b = 0;
            plist_get_bool_val(node, &b);
            return Value(b != 0);
        }
        case PLIST_UINT: {
            std::uint64_t u = 0;
            plist_get_uint_val(node, &u);
            return Value(static_cast<long long>(static_cast<std::int64_t>(u)));
        }
        case PLIST_REAL: {
            double d = 0;
            plist_get_real_val(node, &d);
            return Value(d);
        }
        case PLIST_STRING: {
            std::uint64_t length = 0;
            const char* text = plist_get_string_ptr(node, &length);
            return Value(text ? std::string(text, length) : std::string());
        }
        case PLIST_DATA: {
            std::uint64_t length = 0;
            const char* bytes = plist_get_data_ptr(node, &length);
            auto begin = reinterpret_cast<const std::uint8_t*>(bytes);
            return Value::data(bytes ? Value::Bytes(begin, begin + length) : Value::Bytes());
        }
        case PLIST_DATE: {
            std::int32_t seconds = 0, microseconds = 0;
            plist_get_date_val(node, &seconds, &microseconds);
            return Value::date(seconds + microseconds / 1e6);
        }
        case PLIST_ARRAY: {
            Value::Array array;
            std::uint32_t count = plist_array_get_size(node);
            for (std::uint32_t i = 0; i < count; ++i) {
                Value item = valueFromNode(plist_array_get_item(node, i));
                // Dropping an item moves the later ones down: an array of 1, a UID and 2 becomes
                // 1, 2.
                if (!item.isNil()) array.push_back(std::move(item));
            }
            return Value(std::move(array));
        }
        case PLIST_DICT: {
            Value::Dictionary dictionary;
            plist_dict_iter iterator = nullptr;
            plist_dict_new_iter(node, &iterator);
            while (iterator) {
                char* key = nullptr;
                plist_t item = nullptr;
                plist_dict_next_item(node, iterator, &key, &item);
                // A null key marks the end of the dictionary. Each key handed out is the caller's
                // to free, and so is the iterator.
                if (!key) break;
                if (item) {
                    Value converted = valueFromNode(item);
                    if (!converted.isNil()) dictionary[key] = std::move(converted);
                }
                std::free(key);
            }
            std::free(iterator);
            return Value(std::move(dictionary));
        }
        default:
            return Value();  // UIDs and keys have no Value kind
    }
}

// The depth of the tree, counting no further than limit + 1.
int depthOf(plist_t node, int limit) {
    // A node past the limit counts as a leaf without being opened, which bounds the recursion
    // however deep the tree is. With a limit of 256, a tree of 256 levels gives 256 and passes in
    // parse, while one of 257 levels gives 257 and is refused.
    if (limit < 0) return 1;
    plist_type type = plist_get_node_type(node);
    int deepest = 0;
    if (type == PLIST_ARRAY) {
        std::uint32_t count = plist_array_get_size(node);
        // One branch that is too deep settles the answer, so the siblings after it are skipped.
        for (std::uint32_t i = 0; i < count && deepest <= limit; ++i) {
            deepest = std::max(deepest, depthOf(plist_array_get_item(node, i), limit - 1));
        }
    } else if (type == PLIST_DICT) {
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        while (iterator && deepest <= limit) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, iterator, &key, &item);
            if (!key) break;
            std::free(key);
            if (item) deepest = std::max(deepest, depthOf(item, limit - 1));
        }
        std::free(iterator);
    }
    return deepest + 1;
}

// Equal kinds and contents; unlike Value's ==, NaN equals NaN and 3 differs from 3.0.
bool sameValue(const Value& a, const Value& b) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
        case Value::Kind::Double: {
            double x = *a.number(), y = *b.number();
            // Zeros of either sign count as the same, so a tree holding -0.0 still matches its
            // XML, which reads back as 0.0.
            return x == y || (std::isnan(x) && std::isnan(y));
        }
        case Value::Kind::Array: {
            const auto &x = *a.array(), &y = *b.array();
            if (x.size() != y.size()) return false;
            for (std::size_t i = 0; i < x.size(); ++i) {
                if (!sameValue(x[i], y[i])) return false;
            }
            return true;
        }
        case Value::Kind::Dictionary: {
            const auto &x = *a.dictionary(), &y = *b.dictionary();
            if (x.size() != y.size()) return false;
            // Entries are paired in iteration order, so both dictionaries must iterate equal keys
            // in the same order. The size check above keeps j in bounds.
            for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j) {
                if (i->first != j->first || !sameValue(i->second, j->second)) return false;
            }
            return true;
        }
        default:
            return a == b;
    }
}

std::optional<std::string> binaryBytes(plist_t node) {
    return BinaryPropertyListWriter::write(valueFromNode(node), nullptr);
}

// Copies libplist's buffer into a string and releases it with plist_to_xml_free, its matching
// call. The signature is the same as that of binaryBytes so that written() can take either.
std::optional<std::string> xmlText(plist_t node) {
    char* text = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(node, &text, &length);
    if (!text) return std::nullopt;
    std::string out(text, length);
    plist_to_xml_free(text);
    return out;
}

}  // namespace

std::optional<PropertyList> PropertyList::parse(const std::string& bytes, std::string* reason) {
    auto fail = [&](const char* why) -> std::optional<PropertyList> {
        if (reason) *reason = why;
        return std::nullopt;
    };
    if (bytes.empty()) return fail("it is empty");
    // plist_from_xml takes a 32-bit length, so the cast below would otherwise cut a larger input
    // short.
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) return fail("it is too large");
    if (BinaryPropertyListReader::isBinary(bytes)) {
        // Our own reader: libplist's expands shared references without bound.
        auto value = BinaryPropertyListReader::read(bytes, reason);
        if (!value) return std::nullopt;
        // The value gets the same check as one from any other caller, so a well-formed binary list
        // is still refused when it holds, say, a date outside the 32-bit range.
        return fromValue(*value, reason);
    }
    plist_t node = nullptr;
    plist_from_xml(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &node);
    if (!node) return fail("it is not a property list");
    // From here on the tree owns the node, so the depth refusal below also frees it.
    PropertyList tree(node);
    if (depthOf(node, maximumDepth) > maximumDepth) return fail("it is nested too deeply");
    return tree;
}

std::optional<PropertyList> PropertyList::fromValue(const Value& value, std::string* reason) {
    if (auto problem = problemWithValue(value)) {
        if (reason) *reason = *problem;
        return std::nullopt;
    }
    return PropertyList(nodeFromValue(value));
}

std::optional<std::string> PropertyList::problemWithValue(const Value& value, Dates dates) {
    return problemAt(value, 1, dates);
}

PropertyList PropertyList::emptyDictionary() {
    return PropertyList(plist_new_dict());
}

// Leaves the other object without a node: its destructor frees nothing, toValue gives nil, the
// editing calls do nothing and writing fails.
PropertyList::PropertyList(PropertyList&& other) noexcept : node_(other.node_) {
    other.node_ = nullptr;
}

PropertyList& PropertyList::operator=(PropertyList&& other) noexcept {
    // Without this check a self-move would free the node and then lose it.
    if (this != &other) {
        if (node_) plist_free(node_);
        node_ = other.node_;
        other.node_ = nullptr;
    }
    return *this;
}

PropertyList::PropertyList(const PropertyList& other)
    : node_(other.node_ ? plist_copy(other.node_) : nullptr) {}

PropertyList& PropertyList::operator=(const PropertyList& other) {
    // The copy is complete before it is moved in, so the old tree is freed only once its
    // replacement exists.
    if (this != &other) *this = PropertyList(other);
    return *this;
}

PropertyList::~PropertyList() {
    if (node_) plist_free(node_);
}

bool PropertyList::isDictionary() const {
    return node_ && plist_get_node_type(node_) == PLIST_DICT;
}

// Stores a deep copy, because plist_dict_set_item takes ownership of the node it gets while the
// entry keeps its own. An existing entry under the key is replaced. A key with a NUL is ignored,
// since cut short at the NUL it could name a different entry.
void PropertyList::setEntry(const std::string& key, const PropertyList& entry) {
    if (!isDictionary() || !entry.node_ || key.find('\0') != std::string::npos) return;
    plist_dict_set_item(node_, key.c_str(), plist_copy(entry.node_));
}

void PropertyList::removeEntry(const std::string& key) {
    if (!isDictionary() || key.find('\0') != std::string::npos) return;
    // Looking the key up first makes removing an absent one a no-op.
    if (plist_dict_get_item(node_, key.c_str())) plist_dict_remove_item(node_, key.c_str());
}

Value PropertyList::toValue() const {
    return node_ ? valueFromNode(node_) : Value();
}

std::optional<std::string> PropertyList::xml(std::string* reason) const {
    // A tree read from another program's file may hold texts that XML cannot.
    if (auto problem = problemWithValue(toValue())) {
        if (reason) *reason = *problem;
        return std::nullopt;
    }
    return written(xmlText, "the XML", reason);
}

std::optional<std::string> PropertyList::binary(std::string* reason) const {
    return written(binaryBytes, "the binary list", reason);
}

// Runs the writer, parses its output and hands the bytes out only when both trees convert to the
// same Value. Because sameValue compares kinds too, a writer that turned the real 3.0 into the
// integer 3 would be caught.
std::optional<std::string> PropertyList::written(std::optional<std::string> (*writer)(void*),
                                                 const char* what, std::string* reason) const {
    auto fail = [&](const std::string& why) -> std::optional<std::string> {
        if (reason) *reason = why;
        return std::nullopt;
    };
    if (!node_) return fail("there is nothing to write");
    auto bytes = writer(node_);
    if (!bytes) return fail(std::string(what) + " writer failed");
    // Write only what reads back: a file the next start cannot parse would cost every stored value.
    std::string ignored;
    auto reread = parse(*bytes, &ignored);
    if (!reread) return fail(std::string(what) + " written does not parse back");
    if (!sameValue(toValue(), reread->toValue()))
        return fail(std::string(what) + " written does not read back the same");
    return bytes;
}

}  // namespace foundation
