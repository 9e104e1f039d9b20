/*
 * Stores a dynamic value in one variant, and reads, prints and compares it by the variant's active
 * alternative. The constructors and factories settle the kind once, turning null pointers into nil
 * and small unsigned numbers into plain integers. kind() then drives the typed reads, the
 * description and equality, which rely on those choices and dereference without further checks.
 * Descriptions are built by describe() and describeNested(), which call each other to walk nested
 * containers.
 */
#include "foundation/Value.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "foundation/IntegerTruncation.h"

namespace foundation {

// A null pointer leaves the storage at its default, so the value is nil and the Object kind always
// holds a real object. describe() relies on this when it calls description() on it.
Value::Value(std::shared_ptr<NSObject> o) {
    if (o) storage_ = std::move(o);
}

Value::Value(unsigned long u) : Value(static_cast<unsigned long long>(u)) {}

Value::Value(unsigned long long u) {
    // Each whole number gets exactly one integer kind: 5ULL is stored as a signed 5, while
    // INT64_MAX + 1 becomes an UnsignedInteger. Equality and the clamping in integer() depend on
    // that split.
    if (u <= static_cast<unsigned long long>(INT64_MAX))
        storage_ = static_cast<std::int64_t>(u);
    else
        storage_.emplace<std::uint64_t>(u);
}

Value Value::null() {
    Value v;
    v.storage_ = NullTag{};
    return v;
}

Value Value::data(Bytes bytes) {
    return data(std::make_shared<const Bytes>(std::move(bytes)));
}

Value Value::data(std::shared_ptr<const Bytes> bytes) {
    Value v;
    // A null buffer yields nil rather than a Data value, so bytes() can be dereferenced wherever
    // the kind is Data.
    if (bytes) v.storage_ = std::move(bytes);
    return v;
}

Value Value::date(double secondsSinceReferenceDate) {
    Value v;
    v.storage_ = DateBox{secondsSinceReferenceDate};
    return v;
}

Value::Kind Value::kind() const {
    // The variant's index is the kind, so the enumerators of Kind and the alternatives of Storage
    // must stay in the same order. Adding or moving one without the other mislabels the values.
    return static_cast<Kind>(storage_.index());
}

bool Value::isNumber() const {
    Kind k = kind();
    return k == Kind::Bool || k == Kind::Integer || k == Kind::UnsignedInteger || k == Kind::Double;
}

std::optional<std::string> Value::string() const {
    if (auto* s = std::get_if<std::string>(&storage_)) return *s;
    return std::nullopt;
}

const std::string* Value::stringPtr() const {
    return std::get_if<std::string>(&storage_);
}

std::optional<std::int64_t> Value::integer() const {
    switch (kind()) {
        case Kind::Bool:
            return std::get<bool>(storage_) ? 1 : 0;
        case Kind::Integer:
            return std::get<std::int64_t>(storage_);
        case Kind::UnsignedInteger:
            return INT64_MAX;  // always above it
        case Kind::Double: {
            const double d = std::get<double>(storage_);
            // A double that fits is truncated. For the rest, NaN gives 0 and values out of range,
            // infinities included, clamp to the nearer limit: 1e300 gives INT64_MAX.
            if (auto whole = truncatedInt64(d)) return whole;
            if (std::isnan(d)) return 0;
            return d > 0 ? INT64_MAX : INT64_MIN;
        }
        default:
            return std::nullopt;
    }
}

// Doubles are refused here even when whole, unlike in integer(), so 3.0 gives nullopt and the
// integer 3 gives 3.
std::optional<std::uint64_t> Value::unsignedInteger() const {
    switch (kind()) {
        case Kind::Bool:
            return std::get<bool>(storage_) ? 1 : 0;
        case Kind::Integer: {
            const std::int64_t i = std::get<std::int64_t>(storage_);
            if (i < 0) return std::nullopt;
            return static_cast<std::uint64_t>(i);
        }
        case Kind::UnsignedInteger:
            return std::get<std::uint64_t>(storage_);
        default:
            return std::nullopt;
    }
}

std::optional<double> Value::number() const {
    switch (kind()) {
        case Kind::Bool:
            return std::get<bool>(storage_) ? 1.0 : 0.0;
        case Kind::Integer:
            // Integers of magnitude above 2^53 may be rounded, since a double has 53 significant
            // bits.
            return static_cast<double>(std::get<std::int64_t>(storage_));
        case Kind::UnsignedInteger:
            return static_cast<double>(std::get<std::uint64_t>(storage_));
        case Kind::Double:
            return std::get<double>(storage_);
        default:
            return std::nullopt;
    }
}

std::optional<bool> Value::boolean() const {
    if (auto* b = std::get_if<bool>(&storage_)) return *b;
    return std::nullopt;
}

std::optional<double> Value::dateValue() const {
    if (auto* d = std::get_if<DateBox>(&storage_)) return d->seconds;
    return std::nullopt;
}

// The pointer is borrowed from the shared storage: it stays valid only while some value still
// holds this array. bytes() and object() hand out shared ownership instead.
const Value::Array* Value::array() const {
    if (auto* a = std::get_if<std::shared_ptr<const Array>>(&storage_)) return a->get();
    return nullptr;
}

const Value::Dictionary* Value::dictionary() const {
    if (auto* d = std::get_if<std::shared_ptr<const Dictionary>>(&storage_)) return d->get();
    return nullptr;
}

std::shared_ptr<const Value::Bytes> Value::bytes() const {
    if (auto* b = std::get_if<std::shared_ptr<const Bytes>>(&storage_)) return *b;
    return nullptr;
}

std::shared_ptr<NSObject> Value::object() const {
    if (auto* o = std::get_if<std::shared_ptr<NSObject>>(&storage_)) return *o;
    return nullptr;
}

const Value& Value::operator[](const std::string& key) const {
    // Never destroyed: other threads may still look things up while the process exits.
    static const Value* nil = new Value();
    const Dictionary* d = dictionary();
    if (!d) return *nil;
    auto it = d->find(key);
    // A miss returns the shared nil instead of failing, so lookups can be chained: v["a"]["b"] is
    // nil when "a" is absent or holds no dictionary.
    return it == d->end() ? *nil : it->second;
}

namespace {

// Shortest text that reads back as the same double, as the platform's number description gives.
std::string doubleDescription(double d) {
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
    // Whole numbers below 1e15 print without point or exponent, so 3.0 gives "3". From 1e15 on,
    // to_chars picks the shorter form, "1e+15".
    if (d == std::floor(d) && std::fabs(d) < 1e15) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.0f", d);
        return buffer;
    }
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
    return std::string(buffer, result.ptr);
}

std::string quotedIfNeeded(const std::string& s) {
    bool plain = !s.empty();
    // The unsigned type keeps isalnum within its defined range and lets bytes of multi-byte UTF-8
    // characters count as plain. Empty text is quoted, as it would otherwise vanish from the
    // output.
    for (unsigned char c : s) {
        if (!(std::isalnum(c) || c == '_' || c == '.' || c == '/' || c >= 0x80)) plain = false;
    }
    return plain ? s : quotedText(s);
}

void describe(const Value& v, std::string& out, int indent);

// Text inside a container is quoted when needed, whereas describe() prints a text at the top level
// bare: "a b" alone stays a b, but as an array element it gains quotes.
void describeNested(const Value& v, std::string& out, int indent) {
    if (v.isString()) {
        out += quotedIfNeeded(*v.stringPtr());
    } else {
        describe(v, out, indent);
    }
}

void describe(const Value& v, std::string& out, int indent) {
    // The indent counts nesting levels of four spaces. The pad places the closing bracket, and
    // items sit one level deeper.
    std::string pad(static_cast<size_t>(indent) * 4, ' ');
    switch (v.kind()) {
        case Value::Kind::Nil:
            out += "(null)";
            break;
        case Value::Kind::Null:
            out += "<null>";
            break;
        case Value::Kind::Bool:
            out += *v.boolean() ? "1" : "0";
            break;
        case Value::Kind::Integer:
            out += std::to_string(*v.integer());
            break;
        case Value::Kind::UnsignedInteger:
            out += std::to_string(*v.unsignedInteger());
            break;
        case Value::Kind::Double:
            out += doubleDescription(*v.number());
            break;
        case Value::Kind::String:
            out += *v.stringPtr();
            break;
        case Value::Kind::Data: {
            static const char* hex = "0123456789abcdef";
            out += "{length = " + std::to_string(v.bytes()->size()) + ", bytes = 0x";
            size_t n = 0;
            for (auto b : *v.bytes()) {
                // At most 24 bytes are shown: the 25th writes the ellipsis and ends the loop,
                // while the length above still gives the full size.
                if (n++ == 24) {
                    out += " ... ";
                    break;
                }
                out += hex[b >> 4];
                out += hex[b & 15];
            }
            out += "}";
            break;
        }
        case Value::Kind::Date: {
            double s = *v.dateValue();
            // Flooring rounds towards the past, also before the reference date: 0 prints
            // 2001-01-01 00:00:00 +0000, and -0.5 prints 2000-12-31 23:59:59 +0000.
            std::time_t t = static_cast<std::time_t>(std::floor(s)) + 978307200;
            std::tm tm{};
            gmtime_r(&t, &tm);
            char buffer[64];
            std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S +0000", &tm);
            out += buffer;
            break;
        }
        case Value::Kind::Array: {
            out += "(\n";
            const auto& a = *v.array();
            for (size_t i = 0; i < a.size(); ++i) {
                out += pad + "    ";
                describeNested(a[i], out, indent + 1);
                // Commas go between elements only, while a dictionary ends every entry with a
                // semicolon. An empty array still spans two lines.
                out += i + 1 < a.size() ? ",\n" : "\n";
            }
            out += pad + ")";
            break;
        }
        case Value::Kind::Dictionary: {
            out += "{\n";
            // The map iterates in key order, so equal dictionaries of plain values print the same
            // text.
            for (const auto& [k, item] : *v.dictionary()) {
                out += pad + "    " + quotedIfNeeded(k) + " = ";
                describeNested(item, out, indent + 1);
                out += ";\n";
            }
            out += pad + "}";
            break;
        }
        case Value::Kind::Object:
            out += v.object()->description();
            break;
    }
}

}  // namespace

std::string quotedText(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        // A line feed becomes a backslash and the letter n, keeping the quoted text on one line.
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

std::string Value::description() const {
    std::string out;
    describe(*this, out, 0);
    return out;
}

bool operator==(const Value& a, const Value& b) {
    // Numbers compare across kinds by value, so true, 1 and 1.0 are all equal. This must precede
    // the kind check below, which would tell them apart.
    if (a.isNumber() && b.isNumber()) {
        if (a.kind() == Value::Kind::Double || b.kind() == Value::Kind::Double)
            return *a.number() == *b.number();
        // An unsigned number lies above every integer: it equals only the same unsigned number.
        if (a.kind() == Value::Kind::UnsignedInteger || b.kind() == Value::Kind::UnsignedInteger)
            return a.unsignedInteger() == b.unsignedInteger() && a.kind() == b.kind();
        return *a.integer() == *b.integer();
    }
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
        case Value::Kind::Data:
            // Data, arrays and dictionaries compare by content, because the variant's own
            // comparison would only compare the shared pointers. Containers recurse through this
            // operator.
            return *a.bytes() == *b.bytes();
        case Value::Kind::Array:
            return *a.array() == *b.array();
        case Value::Kind::Dictionary:
            return *a.dictionary() == *b.dictionary();
        case Value::Kind::Object:
            // Objects are equal only when they are the same instance.
            return a.object() == b.object();
        default:
            return a.storage_ == b.storage_;
    }
}

}  // namespace foundation
