/*
 * Encodes a value tree as a binary property list in memory. The entry point first has the tree
 * checked, then counts its objects, because the count fixes how wide every reference between
 * objects is before the first one is encoded. A recursive pass then fills one byte string per
 * object, and a last pass joins these behind the magic, noting where each starts, and ends with
 * the offset table and trailer. Counting and encoding must walk the tree alike, since the slots
 * are allocated from the count.
 */
#include "foundation/BinaryPropertyListWriter.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/NSStringEncoding.h"
#include "foundation/PropertyList.h"

namespace foundation {

namespace {

constexpr std::string_view magic = "bplist00";

// The fewest bytes (1, 2, 4 or 8) that hold `n` unsigned.
int widthFor(std::uint64_t n) {
    if (n <= 0xFF) return 1;
    if (n <= 0xFFFF) return 2;
    if (n <= 0xFFFFFFFFu) return 4;
    return 8;
}

// Most significant byte first: 0x0102 in width 2 gives 01 02. Bytes of `n` above `width` are
// dropped silently, so callers pick a width that holds it.
void appendBigEndian(std::string& out, std::uint64_t n, int width) {
    for (int shift = 8 * (width - 1); shift >= 0; shift -= 8) out += static_cast<char>((n >> shift) & 0xFF);
}

// The objects of the tree, each value one, numbered in the order they are first met.
std::size_t countObjects(const Value& value) {
    std::size_t count = 1;
    if (const auto* array = value.array()) {
        for (const auto& item : *array) count += countObjects(item);
    } else if (const auto* dictionary = value.dictionary()) {
        // The extra one is the key, which `add` stores as a text object of its own; {a: 1, b: 2}
        // counts 5.
        for (const auto& [key, item] : *dictionary) count += 1 + countObjects(item);
    }
    return count;
}

// Good for one `write` only: `next_` is never reset, and the slots are sized for a single tree.
class Writer {
public:
    explicit Writer(std::size_t objectCount)
        : referenceWidth_(widthFor(objectCount)), objects_(objectCount), offsets_(objectCount) {}

    std::string write(const Value& top) {
        add(top);
        std::string out(magic);
        for (std::size_t i = 0; i < objects_.size(); ++i) {
            // Offsets count from the start of the list, magic included, so the first is 8.
            offsets_[i] = out.size();
            out += objects_[i];
        }
        const std::uint64_t table = out.size();
        // Offsets ascend, so the last one decides the width for the whole table.
        const int offsetWidth = widthFor(offsets_.empty() ? 0 : offsets_.back());
        for (auto offset : offsets_) appendBigEndian(out, offset, offsetWidth);
        // Trailer: five unused bytes, the sort version, both widths, then count, top and table.
        out.append(6, '\0');
        out += static_cast<char>(offsetWidth);
        out += static_cast<char>(referenceWidth_);
        appendBigEndian(out, objects_.size(), 8);
        // The top object is number 0 because `add` takes its number before descending into
        // children.
        appendBigEndian(out, 0, 8);
        appendBigEndian(out, table, 8);
        return out;
    }

private:
    // Encodes `value` and what it holds; returns its object number.
    std::size_t add(const Value& value) {
        // Taken before any recursion, so a container is numbered ahead of what it holds.
        std::size_t index = next_++;
        std::string encoded;
        switch (value.kind()) {
            case Value::Kind::Bool:
                encoded += static_cast<char>(*value.boolean() ? 0x09 : 0x08);
                break;
            case Value::Kind::Integer:
                appendInteger(encoded, *value.integer());
                break;
            case Value::Kind::UnsignedInteger:
                // Past the signed range: 16 bytes, the high half zero.
                encoded += static_cast<char>(0x14);
                // Eight-byte integers are read as signed, so 2^63 written that way would come back
                // negative.
                appendBigEndian(encoded, 0, 8);
                appendBigEndian(encoded, *value.unsignedInteger(), 8);
                break;
            case Value::Kind::Double:
                appendReal(encoded, 0x23, *value.number());
                break;
            case Value::Kind::Date:
                appendReal(encoded, 0x33, *value.dateValue());
                break;
            case Value::Kind::Data: {
                const auto& bytes = *value.bytes();
                appendMarker(encoded, 0x40, bytes.size());
                encoded.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
                break;
            }
            case Value::Kind::String:
                appendText(encoded, *value.stringPtr());
                break;
            case Value::Kind::Array: {
                std::vector<std::size_t> refs;
                // Each child lands in its own slot, so recursing here puts nothing but its number
                // into this object.
                for (const auto& item : *value.array()) refs.push_back(add(item));
                appendMarker(encoded, 0xA0, refs.size());
                appendReferences(encoded, refs);
                break;
            }
            case Value::Kind::Dictionary: {
                std::vector<std::size_t> keys, values;
                // Numbers alternate between key and value, but the references are written as all
                // keys, then all values in the same order. {a: 1, b: 2} as top object becomes D2
                // 01 03 02 04.
                for (const auto& [key, item] : *value.dictionary()) {
                    keys.push_back(add(Value(key)));
                    values.push_back(add(item));
                }
                appendMarker(encoded, 0xD0, keys.size());
                appendReferences(encoded, keys);
                appendReferences(encoded, values);
                break;
            }
            default:
                break;  // refused before writing
        }
        objects_[index] = std::move(encoded);
        return index;
    }

    // Non-negative integers in 1, 2 or 4 bytes, read as unsigned; the others in 8, two's complement.
    static void appendInteger(std::string& out, long long n) {
        int width = n < 0 ? 8 : widthFor(static_cast<std::uint64_t>(n));
        // Indexed by width; the zeros are widths `widthFor` never returns.
        static constexpr char markers[] = {0, 0x10, 0x11, 0, 0x12, 0, 0, 0, 0x13};
        out += markers[width];
        appendBigEndian(out, static_cast<std::uint64_t>(n), width);
    }

    // Copies the bit pattern of the double unchanged, so no rounding occurs; `marker` alone tells
    // a date from a number.
    static void appendReal(std::string& out, char marker, double d) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &d, sizeof bits);
        out += marker;
        appendBigEndian(out, bits, 8);
    }

    // A marker with its length: in its low four bits below 15, otherwise in an integer after it.
    static void appendMarker(std::string& out, int type, std::size_t length) {
        // 15 itself cannot go in the low bits, as 0x0F there announces the integer: an ASCII text
        // of 15 bytes starts 5F 10 0F.
        if (length < 15) {
            out += static_cast<char>(type | static_cast<int>(length));
            return;
        }
        out += static_cast<char>(type | 0x0F);
        appendInteger(out, static_cast<long long>(length));
    }

    static void appendText(std::string& out, const std::string& text) {
        bool ascii = true;
        for (unsigned char c : text) ascii = ascii && c < 0x80;
        if (ascii) {
            appendMarker(out, 0x50, text.size());
            out += text;
            return;
        }
        // Valid UTF-8 by the check before writing, so the conversion succeeds.
        auto wide =
            dataUsingEncoding(text, NSUTF16BigEndianStringEncoding).value_or(std::vector<std::uint8_t>());
        // The length counts UTF-16 units, not bytes or characters; a character beyond U+FFFF
        // counts as two.
        appendMarker(out, 0x60, wide.size() / 2);
        out.append(reinterpret_cast<const char*>(wide.data()), wide.size());
    }

    void appendReferences(std::string& out, const std::vector<std::size_t>& refs) const {
        for (auto ref : refs) appendBigEndian(out, ref, referenceWidth_);
    }

    // Derived from the object count, not the highest number: 256 objects take two-byte references
    // though the last is 255.
    const int referenceWidth_;
    std::size_t next_ = 0;
    std::vector<std::string> objects_;
    std::vector<std::uint64_t> offsets_;
};

}  // namespace

std::optional<std::string> BinaryPropertyListWriter::write(const Value& value, std::string* reason) {
    // Must come before encoding: `add` would leave an unsupported kind as an empty object, and
    // `appendText` relies on valid UTF-8.
    if (auto problem = PropertyList::problemWithValue(value, PropertyList::Dates::Any)) {
        if (reason) *reason = *problem;
        return std::nullopt;
    }
    return Writer(countObjects(value)).write(value);
}

}  // namespace foundation
