/*
 * Turns JSON bytes into a Value tree and a Value tree back into JSON text. Reading strips a byte
 * order mark, hands the bytes to JSONReader and reports each failure with one fixed parse error.
 * Writing goes through a Writer that walks the tree recursively and appends to a single string;
 * the first value it cannot express stops the walk and leaves a message for the error. Both
 * directions clear the caller's error first and accept a bare scalar at the top level only when
 * the matching fragments option is set.
 */
#include "foundation/NSJSONSerialization.h"

#include <simdjson.h>

#include <array>
#include <charconv>
#include <cmath>
#include <string>

#include "foundation/JSONReader.h"

namespace foundation {

namespace {

constexpr long kReadCorruptError = 3840;
constexpr long kWriteInvalidError = 3851;

// A null error pointer means the caller wants no details; the failure itself is still told by the
// return value.
void setError(std::shared_ptr<NSError>* error, long code, std::string description) {
    if (error) *error = std::make_shared<NSError>(NSCocoaErrorDomain, code, std::move(description));
}

// The platform's description of every JSON parse error, whatever the detail.
void setParseError(std::shared_ptr<NSError>* error) {
    setError(error, kReadCorruptError,
             "The data couldn\u2019t be read because it isn\u2019t in the correct format.");
}

// The characters a JSON string cannot hold as they are (and the slash, which the platform escapes).
constexpr std::array<bool, 256> kEscaped = [] {
    // Bytes from 0x80 up stay false, so multi-byte UTF-8 sequences are copied through unchanged.
    std::array<bool, 256> escaped{};
    for (int c = 0; c < 0x20; ++c) escaped[c] = true;
    escaped['"'] = escaped['\\'] = escaped['/'] = true;
    return escaped;
}();

// Serves one value: write appends to out_ and take moves the text away. After write returns false,
// out_ holds a cut-off prefix, so the caller must read problem() and drop the text.
class Writer {
public:
    Writer(unsigned long options) : escapeSlashes_(!(options & NSJSONWritingWithoutEscapingSlashes)) {}

    // Empty when the value holds something JSON cannot; `problem_` then says what.
    bool write(const Value& value) {
        using Kind = Value::Kind;
        switch (value.kind()) {
            case Kind::Nil:
            case Kind::Null:
                out_ += "null";
                return true;
            case Kind::Bool:
                out_ += *value.boolean() ? "true" : "false";
                return true;
            case Kind::Integer:
                return writeInteger(*value.integer());
            case Kind::UnsignedInteger:
                return writeInteger(*value.unsignedInteger());
            case Kind::Double:
                return writeDouble(*value.number());
            case Kind::String:
                return writeString(*value.stringPtr());
            case Kind::Array:
                return writeArray(*value.array());
            case Kind::Dictionary:
                return writeDictionary(*value.dictionary());
            case Kind::Data:
                return refuse("Invalid type in JSON write (NSData)");
            case Kind::Date:
                return refuse("Invalid type in JSON write (NSDate)");
            case Kind::Object:
                return refuse("Invalid type in JSON write (" + value.description() + ")");
        }
        // Reached only by a kind outside the cases above; each of those returns by itself.
        return refuse("Invalid type in JSON write");
    }

    std::string take() { return std::move(out_); }
    const std::string& problem() const { return problem_; }

private:
    // Returns false so that a writer can record the reason and fail in one statement; the false
    // then passes up through the enclosing arrays and dictionaries.
    bool refuse(std::string problem) {
        problem_ = std::move(problem);
        return false;
    }

    template <class Integer>
    bool writeInteger(Integer n) {
        // The longest 64-bit values, -9223372036854775808 and 18446744073709551615, take 20
        // characters, so to_chars has room and its error code needs no check.
        char buffer[24];
        auto result = std::to_chars(buffer, buffer + sizeof buffer, n);
        out_.append(buffer, result.ptr);
        return true;
    }

    bool writeDouble(double d) {
        // JSON has no spelling for these values, while to_chars would write "nan" or "inf".
        if (std::isnan(d)) return refuse("Invalid number value (NaN) in JSON write");
        if (std::isinf(d)) return refuse("Invalid number value (infinite) in JSON write");
        char buffer[32];
        // Without a precision, to_chars gives the shortest text that reads back as the same
        // double: 0.1 gives "0.1" and 1.0 gives "1", with no fraction to mark it as a double.
        auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
        out_.append(buffer, result.ptr);
        return true;
    }

    // Copies stretches that need no escape in one append. For a"b the quote at index 1 flushes
    // "a", sets run to 2 and writes \", and the append after the loop adds "b". Dictionary keys
    // pass through here too.
    bool writeString(const std::string& s) {
        if (!simdjson::validate_utf8(s.data(), s.size())) return refuse("Unable to convert string to UTF-8");
        static constexpr char kHex[] = "0123456789abcdef";
        out_ += '"';
        std::size_t run = 0;  // start of the characters not yet written, which need no escape
        for (std::size_t i = 0; i < s.size(); ++i) {
            const char c = s[i];
            // The cast keeps the index within 0 to 255; where char is signed, a byte such as 0xC3
            // would otherwise give a negative index.
            if (!kEscaped[static_cast<unsigned char>(c)]) continue;
            out_.append(s, run, i - run);
            run = i + 1;
            switch (c) {
                case '"':
                    out_ += "\\\"";
                    break;
                case '\\':
                    out_ += "\\\\";
                    break;
                case '/':
                    // The slash is in the table whatever the options, so it must be written here
                    // even when it stays unescaped, since run has already moved past it.
                    out_ += escapeSlashes_ ? "\\/" : "/";
                    break;
                case '\b':
                    out_ += "\\b";
                    break;
                case '\f':
                    out_ += "\\f";
                    break;
                case '\n':
                    out_ += "\\n";
                    break;
                case '\r':
                    out_ += "\\r";
                    break;
                case '\t':
                    out_ += "\\t";
                    break;
                default:
                    out_ += "\\u00";
                    out_ += kHex[(c >> 4) & 0x0F];
                    out_ += kHex[c & 0x0F];
            }
        }
        out_.append(s, run, s.size() - run);
        out_ += '"';
        return true;
    }

    bool writeArray(const Value::Array& array) {
        out_ += '[';
        bool first = true;
        for (const Value& item : array) {
            if (!first) out_ += ',';
            first = false;
            if (!write(item)) return false;
        }
        out_ += ']';
        return true;
    }

    bool writeDictionary(const Value::Dictionary& dictionary) {
        out_ += '{';
        bool first = true;
        // Members come out in the dictionary's own iteration order; nothing is sorted here.
        for (const auto& [key, item] : dictionary) {
            if (!first) out_ += ',';
            first = false;
            if (!writeString(key)) return false;
            out_ += ':';
            if (!write(item)) return false;
        }
        out_ += '}';
        return true;
    }

    bool escapeSlashes_;
    std::string out_;
    std::string problem_;
};

}  // namespace

Value NSJSONSerialization::JSONObjectWithData(const std::uint8_t* bytes, std::size_t length,
                                              unsigned long options, std::shared_ptr<NSError>* error) {
    if (error) error->reset();
    if (length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        bytes += 3;
        length -= 3;
    }
    Value value;
    // Empty input, including a lone byte order mark, counts as invalid without calling the reader.
    auto status = length == 0 ? JSONReader::Status::Invalid : JSONReader::readFast(bytes, length, value);
    // Only an out-of-range number earns a second pass with the general reader, whose status
    // replaces the first; other failures are final.
    if (status == JSONReader::Status::NumberOutOfRange)
        status = JSONReader::readGeneral(bytes, length, value);
    const bool container = value.dictionary() || value.array();
    if (status != JSONReader::Status::Success || (!container && !(options & NSJSONReadingFragmentsAllowed))) {
        setParseError(error);
        return {};
    }
    return value;
}

std::optional<Value::Bytes> NSJSONSerialization::dataWithJSONObject(const Value& value, unsigned long options,
                                                                    std::shared_ptr<NSError>* error) {
    auto text = stringWithJSONObject(value, options, error);
    if (!text) return std::nullopt;
    // Copies the text byte for byte, without a terminating null; a failure has already filled
    // error in the call above.
    return Value::Bytes(text->begin(), text->end());
}

std::optional<std::string> NSJSONSerialization::stringWithJSONObject(const Value& value,
                                                                     unsigned long options,
                                                                     std::shared_ptr<NSError>* error) {
    if (error) error->reset();
    if (!(options & NSJSONWritingFragmentsAllowed) && !value.array() && !value.dictionary()) {
        setError(error, kWriteInvalidError, "Invalid top-level type in JSON write");
        return std::nullopt;
    }
    Writer writer(options);
    if (!writer.write(value)) {
        setError(error, kWriteInvalidError, writer.problem());
        return std::nullopt;
    }
    return writer.take();
}

}  // namespace foundation
