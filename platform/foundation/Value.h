#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "foundation/NSObject.h"

namespace foundation {

// The dynamic "any object" the plug-in passes around: nil, the null placeholder, numbers of the
// kinds NSNumber distinguishes, text, data, dates, arrays, dictionaries and other objects. An unsigned
// integer above the signed 64-bit range is a number of its own kind, as NSNumber keeps an unsigned
// long long; any integer within that range is of the integer kind.
// Value semantics: arrays, dictionaries and data share immutable storage, so copies are cheap.
class Value {
public:
    enum class Kind {
        Nil,
        Null,
        Bool,
        Integer,
        UnsignedInteger,
        Double,
        String,
        Data,
        Date,
        Array,
        Dictionary,
        Object
    };
    using Array = std::vector<Value>;
    using Dictionary = std::map<std::string, Value>;
    using Bytes = std::vector<std::uint8_t>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : storage_(b) {}
    Value(int i) : storage_(static_cast<std::int64_t>(i)) {}
    Value(long i) : storage_(static_cast<std::int64_t>(i)) {}
    Value(long long i) : storage_(static_cast<std::int64_t>(i)) {}
    Value(unsigned int i) : storage_(static_cast<std::int64_t>(i)) {}
    Value(unsigned long u);
    Value(unsigned long long u);
    Value(double d) : storage_(d) {}
    Value(const char* s) : storage_(std::string(s)) {}
    Value(std::string s) : storage_(std::move(s)) {}
    Value(Array a) : storage_(std::make_shared<const Array>(std::move(a))) {}
    Value(Dictionary d) : storage_(std::make_shared<const Dictionary>(std::move(d))) {}
    Value(std::shared_ptr<NSObject> o);
    template <class T, class = std::enable_if_t<std::is_base_of_v<NSObject, T>>>
    Value(std::shared_ptr<T> o) : Value(std::static_pointer_cast<NSObject>(std::move(o))) {}

    static Value null();
    static Value data(Bytes bytes);
    static Value data(std::shared_ptr<const Bytes> bytes);
    static Value date(double secondsSinceReferenceDate);

    Kind kind() const;
    bool isNil() const { return kind() == Kind::Nil; }
    bool isNull() const { return kind() == Kind::Null; }
    bool isNumber() const;
    bool isString() const { return kind() == Kind::String; }
    bool isBool() const { return kind() == Kind::Bool; }

    // Typed reads: empty when the value is of another kind. A boolean counts as a number (1 or 0).
    std::optional<std::string> string() const;
    const std::string* stringPtr() const;
    std::optional<std::int64_t> integer() const;  // numbers, truncated toward zero, clamped to the range
    // Exact: booleans and integers of either kind that are not negative.
    std::optional<std::uint64_t> unsignedInteger() const;
    std::optional<double> number() const;
    std::optional<bool> boolean() const;  // only the boolean kind
    std::optional<double> dateValue() const;
    const Array* array() const;
    const Dictionary* dictionary() const;
    std::shared_ptr<const Bytes> bytes() const;
    std::shared_ptr<NSObject> object() const;
    template <class T>
    std::shared_ptr<T> objectAs() const {
        return std::dynamic_pointer_cast<T>(object());
    }

    // Dictionary lookup; nil when this is no dictionary or the key is absent. The reference lives as
    // long as this value's dictionary.
    const Value& operator[](const std::string& key) const;

    // The platform's description text ("%@").
    std::string description() const;

    friend bool operator==(const Value& a, const Value& b);
    friend bool operator!=(const Value& a, const Value& b) { return !(a == b); }

private:
    struct NullTag {
        bool operator==(const NullTag&) const { return true; }
    };
    struct DateBox {
        double seconds;
        bool operator==(const DateBox& o) const { return seconds == o.seconds; }
    };
    using Storage =
        std::variant<std::monostate, NullTag, bool, std::int64_t, std::uint64_t, double, std::string,
                     std::shared_ptr<const Bytes>, DateBox, std::shared_ptr<const Array>,
                     std::shared_ptr<const Dictionary>, std::shared_ptr<NSObject>>;
    Storage storage_;
};

// The text in double quotes with quotes, backslashes and line feeds escaped, as descriptions show it.
std::string quotedText(std::string_view text);

}  // namespace foundation
