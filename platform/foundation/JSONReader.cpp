/*
 * Turns JSON bytes into a Value tree by two routes: readFast parses with simdjson and converts
 * through fromSimdjson, readGeneral parses with nlohmann and converts through fromNlohmann.
 * NumberOutOfRange comes from readFast alone and tells the caller that the general route may still
 * succeed. Both write the output only on success.
 */
#include "foundation/JSONReader.h"

#include <simdjson.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

namespace foundation {

namespace {

// Recursion needs no depth count here, because the parser was given kMaximumDepth and rejects
// deeper documents before conversion starts.
Value fromSimdjson(simdjson::dom::element element) {
    using Type = simdjson::dom::element_type;
    switch (element.type()) {
        case Type::ARRAY: {
            simdjson::dom::array items;
            if (element.get_array().get(items) != simdjson::SUCCESS) return {};
            Value::Array array;
            for (simdjson::dom::element item : items) array.push_back(fromSimdjson(item));
            return Value(std::move(array));
        }
        case Type::OBJECT: {
            simdjson::dom::object members;
            if (element.get_object().get(members) != simdjson::SUCCESS) return {};
            Value::Dictionary dictionary;
            for (simdjson::dom::key_value_pair member : members) {
                // simdjson keeps repeated members, so {"a":1,"a":2} passes here twice and the
                // assignment leaves 2.
                dictionary.insert_or_assign(std::string(member.key), fromSimdjson(member.value));
            }
            return Value(std::move(dictionary));
        }
        case Type::INT64:
            return Value(static_cast<long long>(element.get_int64().value_unsafe()));
        case Type::UINT64:  // only above the signed range
            return Value(static_cast<unsigned long long>(element.get_uint64().value_unsafe()));
        case Type::DOUBLE:
            return Value(element.get_double().value_unsafe());
        case Type::STRING:
            return Value(std::string(element.get_string().value_unsafe()));
        case Type::BOOL:
            return Value(element.get_bool().value_unsafe());
        case Type::NULL_VALUE:
            return Value::null();
    }
    return {};
}

// False when the document holds what a value cannot: a non-finite number or too deep a nesting.
bool fromNlohmann(const nlohmann::json& json, int depth, Value& out) {
    using Type = nlohmann::json::value_t;
    // The root has depth 0, so a number inside 1024 nested arrays passes and one inside 1025
    // fails.
    if (depth > JSONReader::kMaximumDepth) return false;
    switch (json.type()) {
        case Type::array: {
            Value::Array array;
            array.reserve(json.size());
            for (const auto& item : json) {
                // Children are filled in place in a local array, so a failure deep inside drops
                // the partial result and leaves the caller's value untouched.
                if (!fromNlohmann(item, depth + 1, array.emplace_back())) return false;
            }
            out = Value(std::move(array));
            return true;
        }
        case Type::object: {
            Value::Dictionary dictionary;
            for (const auto& [key, item] : json.items()) {
                if (!fromNlohmann(item, depth + 1, dictionary[key])) return false;
            }
            out = Value(std::move(dictionary));
            return true;
        }
        case Type::number_integer:
            out = Value(static_cast<long long>(json.get<std::int64_t>()));
            return true;
        // nlohmann types a parsed non-negative integer as unsigned: 5 comes here, -5 to the case
        // above.
        case Type::number_unsigned:
            out = Value(static_cast<unsigned long long>(json.get<std::uint64_t>()));
            return true;
        case Type::number_float: {
            // Integers too large for 64 bits also arrive here: 18446744073709551616 becomes about
            // 1.8e19.
            double d = json.get<double>();
            if (!std::isfinite(d)) return false;
            out = Value(d);
            return true;
        }
        case Type::string:
            out = Value(json.get<std::string>());
            return true;
        case Type::boolean:
            out = Value(json.get<bool>());
            return true;
        case Type::null:
            out = Value::null();
            return true;
        default:
            return false;
    }
}

}  // namespace

JSONReader::Status JSONReader::readFast(const std::uint8_t* bytes, std::size_t length, Value& out) {
    // A fresh parser's buffers cost more page faults than the parse itself, so each thread keeps one for
    // documents up to kKeptCapacity (a data reply with its artwork fits); larger ones get their own.
    constexpr std::size_t kKeptCapacity = std::size_t{1} << 20;
    thread_local simdjson::dom::parser kept;
    simdjson::dom::parser oneOff;
    const bool keep = length <= kKeptCapacity;
    simdjson::dom::parser& parser = keep ? kept : oneOff;
    // The kept parser is allocated at its full 1 MiB at once, so later small documents on the
    // thread reuse it without growing; a 2 MiB document sizes its own parser exactly.
    if (parser.capacity() < length &&
        parser.allocate(keep ? kKeptCapacity : length, kMaximumDepth) != simdjson::SUCCESS) {
        return Status::Invalid;
    }
    simdjson::dom::element root;
    auto error = parser.parse(reinterpret_cast<const char*>(bytes), length).get(root);
    // Tested before the general failure so that the caller can tell them apart. simdjson also
    // reports malformed numbers such as 01 this way, so this status does not prove the rest valid.
    if (error == simdjson::NUMBER_ERROR) return Status::NumberOutOfRange;
    if (error != simdjson::SUCCESS) return Status::Invalid;
    // The root points into the parser's buffers, which the next parse overwrites or the one-off
    // parser frees on return, so everything is copied out now.
    out = fromSimdjson(root);
    return Status::Success;
}

JSONReader::Status JSONReader::readGeneral(const std::uint8_t* bytes, std::size_t length, Value& out) {
    nlohmann::json json = nlohmann::json::parse(bytes, bytes + length, nullptr, /*allow_exceptions=*/false);
    // With exceptions off, a syntax error shows only as a discarded value, which must be caught
    // before conversion.
    if (json.is_discarded()) return Status::Invalid;
    return fromNlohmann(json, 0, out) ? Status::Success : Status::Invalid;
}

}  // namespace foundation
