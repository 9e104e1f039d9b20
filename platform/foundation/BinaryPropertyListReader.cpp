/*
 * Decodes a binary property list into a tree of Value. The trailer is read first, as it gives the
 * widths, counts and table position that every later step relies on; the offset table follows, and
 * then the top object is decoded recursively. Each object is decoded at most once into a shared
 * table, from which containers copy their children, so a file whose objects refer to one another
 * many times costs little to parse but can still expand greatly. Running totals of values, bytes
 * and depth hold that expansion in check. The first failure ends the read and supplies the reason.
 */
#include "foundation/BinaryPropertyListReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "foundation/NSStringEncoding.h"

namespace foundation {

namespace {

constexpr std::string_view magic = "bplist00";
constexpr std::size_t trailerSize = 32;

// Holds only a view of the input, so the bytes must outlive it.
class Reader {
public:
    // Both limits grow with the size of the file up to a fixed ceiling, because a few bytes of
    // references can name one large object many times over. The byte limit also has a floor, so
    // that a small file is not held to a tiny allowance.
    explicit Reader(std::string_view bytes)
        : bytes_(bytes),
          valueLimit_(std::min(BinaryPropertyListReader::maximumValues,
                               BinaryPropertyListReader::maximumExpansion * bytes.size())),
          byteLimit_(std::min(BinaryPropertyListReader::maximumBytes,
                              std::max(BinaryPropertyListReader::bytesAllowedAnyway,
                                       BinaryPropertyListReader::maximumExpansion * bytes.size()))) {}

    std::optional<Value> read(std::string* reason) {
        if (!readTrailer() || !readOffsets()) return refuse(reason);
        if (!visit(top_, 1)) return refuse(reason);
        return objects_[top_].value;
    }

private:
    // InProgress marks an object whose children are still being visited; meeting it again means a
    // cycle.
    enum class State : std::uint8_t { Unvisited, InProgress, Done };
    struct Object {
        State state = State::Unvisited;
        // Levels in the object's tree: 1 for a leaf, one more than the tallest child for a
        // container.
        int height = 0;
        std::uint64_t values = 0;  // in its expanded tree
        // Payload of texts and data in the expanded tree; a shared child counts once for each
        // reference to it.
        std::uint64_t bytes = 0;
        Value value;
    };

    std::optional<Value> refuse(std::string* reason) {
        if (reason) *reason = why_;
        return std::nullopt;
    }
    // Keeps the first reason given, and returns false so that callers can pass the failure
    // straight on.
    bool fail(const char* why) {
        if (why_.empty()) why_ = why;
        return false;
    }
    bool damaged() { return fail("it is a damaged binary property list"); }

    // Big-endian unsigned integer of `width` bytes (1 to 8) at `at`.
    std::uint64_t number(std::size_t at, std::size_t width) const {
        // Bounds are not checked here, so callers establish them first. The bytes 01 02 give (1 <<
        // 8) | 2 = 258.
        std::uint64_t n = 0;
        for (std::size_t i = 0; i < width; ++i) n = (n << 8) | static_cast<std::uint8_t>(bytes_[at + i]);
        return n;
    }
    // Whether [at, at + length) lies within the objects, before the offset table.
    bool holds(std::size_t at, std::uint64_t length) const {
        // Compares by subtraction because at + length could wrap for a huge length read from the
        // file. With the table at 100 and `at` at 90, a length of 10 fits and 11 does not.
        return at <= tableOffset_ && length <= tableOffset_ - at;
    }

    bool readTrailer() {
        // The shortest input accepted is 8 + 1 + 32 = 41 bytes, which also keeps the subtraction
        // below from wrapping.
        if (bytes_.size() < magic.size() + 1 + trailerSize || bytes_.substr(0, magic.size()) != magic)
            return damaged();
        std::size_t trailer = bytes_.size() - trailerSize;
        offsetWidth_ = static_cast<std::uint8_t>(bytes_[trailer + 6]);
        referenceWidth_ = static_cast<std::uint8_t>(bytes_[trailer + 7]);
        std::uint64_t count = number(trailer + 8, 8);
        std::uint64_t top = number(trailer + 16, 8);
        std::uint64_t table = number(trailer + 24, 8);
        if (offsetWidth_ < 1 || offsetWidth_ > 8 || referenceWidth_ < 1 || referenceWidth_ > 8)
            return damaged();
        // A table beyond the magic leaves room for at least one object byte, and one no later than
        // the trailer keeps the division below from starting with a wrapped difference.
        if (count == 0 || top >= count || table <= magic.size() || table > trailer) return damaged();
        // Divides instead of multiplying, which could overflow, and so ties the later allocations
        // to the file's size. Ten bytes of table with offsets two bytes wide allow at most five
        // objects.
        if (count > (trailer - table) / offsetWidth_) return damaged();
        tableOffset_ = static_cast<std::size_t>(table);
        count_ = static_cast<std::size_t>(count);
        top_ = static_cast<std::size_t>(top);
        return true;
    }

    bool readOffsets() {
        offsets_.resize(count_);
        for (std::size_t i = 0; i < count_; ++i) {
            std::uint64_t offset = number(tableOffset_ + i * offsetWidth_, offsetWidth_);
            // Every offset lands between the magic and the table, so visit can read the marker
            // byte without a check of its own.
            if (offset < magic.size() || offset >= tableOffset_) return damaged();
            offsets_[i] = static_cast<std::size_t>(offset);
        }
        // This is the only resizing of objects_; references into it held by visit and container
        // therefore stay valid through the recursion.
        objects_.resize(count_);
        return true;
    }

    // The length that follows a marker: its low four bits, or an integer object after it when they
    // are all set. `at` moves past what was read.
    bool length(std::uint8_t marker, std::size_t& at, std::uint64_t& out) {
        // A marker of 0x53 means length 3. With 0x5F the length follows as an integer object: 0x10
        // 0x14 gives 20, and `at` moves on by two.
        out = marker & 0x0F;
        if (out != 0x0F) return true;
        if (!holds(at, 1)) return damaged();
        std::uint8_t intMarker = static_cast<std::uint8_t>(bytes_[at]);
        std::size_t width = std::size_t{1} << (intMarker & 0x0F);
        if ((intMarker & 0xF0) != 0x10 || width > 8 || !holds(at + 1, width)) return damaged();
        out = number(at + 1, width);
        // Eight-byte integers are signed, so a set top bit would mean a negative length.
        if (width == 8 && out > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return damaged();
        at += 1 + width;
        return true;
    }

    bool integer(std::uint8_t marker, std::size_t at, Object& o) {
        std::size_t width = std::size_t{1} << (marker & 0x0F);
        if (width > 16 || !holds(at, width)) return damaged();
        // Widths of one, two and four bytes are unsigned, while eight bytes are signed: a single
        // 0xFF is 255, but eight of them are -1.
        if (width <= 4) {
            o.value = Value(static_cast<long long>(number(at, width)));
        } else if (width == 8) {
            o.value = Value(static_cast<long long>(static_cast<std::int64_t>(number(at, 8))));
        } else {
            // 128 bits: only what 64 bits hold, signed as the high half's sign extension shows, or
            // unsigned past the signed range when the high half is zero.
            std::uint64_t high = number(at, 8), low = number(at + 8, 8);
            // With a high half of zero, a low half of 2^63 is kept as unsigned. With both halves
            // all ones the value is -1, and a high half of 1 is refused.
            bool negative = low >> 63;
            if (high == 0 && negative) {
                o.value = Value(static_cast<unsigned long long>(low));
                return true;
            }
            if (high != (negative ? ~std::uint64_t{0} : 0)) return fail("it holds an integer out of range");
            o.value = Value(static_cast<long long>(static_cast<std::int64_t>(low)));
        }
        return true;
    }

    bool real(std::uint8_t marker, std::size_t at, Object& o, bool isDate) {
        std::size_t width = std::size_t{1} << (marker & 0x0F);
        if ((width != 4 && width != 8) || (isDate && width != 8) || !holds(at, width)) return damaged();
        double d = 0;
        if (width == 4) {
            // The number is already assembled from big-endian order, so copying its bits gives the
            // value: 0x3F800000 becomes 1.0.
            std::uint32_t bits = static_cast<std::uint32_t>(number(at, 4));
            float f = 0;
            std::memcpy(&f, &bits, sizeof f);
            d = f;
        } else {
            std::uint64_t bits = number(at, 8);
            std::memcpy(&d, &bits, sizeof d);
        }
        o.value = isDate ? Value::date(d) : Value(d);
        return true;
    }

    bool text(std::uint8_t marker, std::size_t at, Object& o) {
        std::uint64_t units = 0;
        if (!length(marker, at, units)) return false;
        bool wide = (marker & 0xF0) == 0x60;
        if (wide && units > std::numeric_limits<std::uint64_t>::max() / 2) return damaged();
        // The length of a wide text counts UTF-16 units, so three units take six bytes.
        std::uint64_t size = wide ? units * 2 : units;
        if (!holds(at, size)) return damaged();
        // Single bytes: anything past ASCII is read as Latin-1. Wide ones: big-endian UTF-16.
        auto out = stringWithData(reinterpret_cast<const std::uint8_t*>(bytes_.data() + at),
                                  static_cast<std::size_t>(size),
                                  wide ? NSUTF16BigEndianStringEncoding : NSISOLatin1StringEncoding);
        if (!out) return fail("it holds a text that is not valid UTF-16");
        // Charges the decoded size, which can differ from the stored one, and must be taken before
        // the move on the next line.
        o.bytes = out->size();
        o.value = Value(std::move(*out));
        return true;
    }

    bool data(std::uint8_t marker, std::size_t at, Object& o) {
        std::uint64_t size = 0;
        if (!length(marker, at, size)) return false;
        if (!holds(at, size)) return damaged();
        auto begin = reinterpret_cast<const std::uint8_t*>(bytes_.data() + at);
        o.bytes = size;
        o.value = Value::data(Value::Bytes(begin, begin + size));
        return true;
    }

    // Reads `count` object references starting at `at`.
    bool references(std::size_t at, std::uint64_t count, std::vector<std::size_t>& out) {
        // The division comes first so that the product cannot wrap, and it bounds the resize
        // below.
        if (count > tableOffset_ / referenceWidth_ || !holds(at, count * referenceWidth_)) return damaged();
        out.resize(static_cast<std::size_t>(count));
        for (std::size_t i = 0; i < out.size(); ++i) {
            std::uint64_t reference = number(at + i * referenceWidth_, referenceWidth_);
            // This check lets visit and container index objects_ directly.
            if (reference >= count_) return damaged();
            out[i] = static_cast<std::size_t>(reference);
        }
        return true;
    }

    // Adds a child's expanded size to its container's, refusing past the limits.
    bool count(Object& container, const Object& child) {
        // Runs once per reference, not once per distinct child, since each reference becomes a
        // copy. An inner array naming one number ten times has 11 values; an outer array naming
        // that array ten times has 1 + 10 * 11 = 111, all from three objects.
        container.values += child.values;
        container.bytes += child.bytes;
        container.height = std::max(container.height, child.height + 1);
        if (container.values > valueLimit_) {
            // The wording tells whether the fixed ceiling or the limit derived from the file's
            // size was in force.
            return fail(valueLimit_ == BinaryPropertyListReader::maximumValues
                            ? "it expands to too many values"
                            : "it expands to too many values for its size");
        }
        if (container.bytes > byteLimit_) {
            return fail(byteLimit_ == BinaryPropertyListReader::maximumBytes
                            ? "it expands to too many bytes"
                            : "it expands to too many bytes for its size");
        }
        return true;
    }

    bool container(std::uint8_t marker, std::size_t at, std::size_t index, int depth) {
        bool isDictionary = (marker & 0xF0) == 0xD0;
        std::uint64_t entries = 0;
        if (!length(marker, at, entries)) return false;
        std::vector<std::size_t> refs;
        if (isDictionary && entries > std::numeric_limits<std::uint64_t>::max() / 2) return damaged();
        // A dictionary stores two references per entry, with all the keys ahead of all the values.
        if (!references(at, isDictionary ? entries * 2 : entries, refs)) return false;
        // Every child is decoded and counted before this container copies any, so an excessive
        // expansion is refused before those copies are made.
        for (std::size_t child : refs) {
            if (!visit(child, depth + 1)) return false;
            if (!count(objects_[index], objects_[child])) return false;
        }
        Object& o = objects_[index];
        if (!isDictionary) {
            Value::Array array;
            array.reserve(refs.size());
            // Copied rather than moved, because other containers may refer to the same child.
            for (std::size_t child : refs) array.push_back(objects_[child].value);
            o.value = Value(std::move(array));
            return true;
        }
        Value::Dictionary dictionary;
        // For references 3, 4, 5, 6 the half is 2, which pairs key 3 with value 5 and key 4 with
        // value 6.
        std::size_t half = refs.size() / 2;
        for (std::size_t i = 0; i < half; ++i) {
            const Value& key = objects_[refs[i]].value;
            if (!key.isString()) return fail("it holds a dictionary key that is not a text");
            dictionary[*key.stringPtr()] = objects_[refs[half + i]].value;
        }
        o.value = Value(std::move(dictionary));
        return true;
    }

    // Decodes the object at `index` into objects_, or reuses it when already decoded. `depth` is
    // the level at which this reference stands, with the top object at 1.
    bool visit(std::size_t index, int depth) {
        Object& o = objects_[index];
        if (o.state == State::Done) {
            // A finished object may be met again deeper than where it was decoded, so its whole
            // height is tested at the new place: height 3 at depth 5 reaches level 5 + 3 - 1 = 7.
            if (depth + o.height - 1 > BinaryPropertyListReader::maximumDepth)
                return fail("it is nested too deeply");
            return true;
        }
        if (o.state == State::InProgress) return fail("it holds an object that contains itself");
        // Bounds the recursion itself, before anything of the object is read.
        if (depth > BinaryPropertyListReader::maximumDepth) return fail("it is nested too deeply");
        o.state = State::InProgress;
        // The object counts itself first; containers then add their children on top.
        o.height = 1;
        o.values = 1;
        std::size_t at = offsets_[index];
        std::uint8_t marker = static_cast<std::uint8_t>(bytes_[at]);
        ++at;
        bool ok = false;
        // The high four bits give the kind of object; the low four carry its width or length, or
        // pick among the constants.
        switch (marker & 0xF0) {
            case 0x00:
                if (marker == 0x00) {
                    o.value = Value::null();
                    ok = true;
                } else if (marker == 0x08 || marker == 0x09) {
                    o.value = Value(marker == 0x09);
                    ok = true;
                } else {
                    ok = fail("it holds an object of an unknown kind");
                }
                break;
            case 0x10:
                ok = integer(marker, at, o);
                break;
            case 0x20:
                ok = real(marker, at, o, false);
                break;
            case 0x30:
                ok = marker == 0x33 ? real(marker, at, o, true) : damaged();
                break;
            case 0x40:
                ok = data(marker, at, o);
                break;
            case 0x50:
            case 0x60:
                ok = text(marker, at, o);
                break;
            case 0x80:
                ok = fail("it holds a UID, which only archives use");
                break;
            case 0xA0:
            case 0xD0:
                ok = container(marker, at, index, depth);
                break;
            case 0xC0:
                ok = fail("it holds a set, which property lists cannot carry");
                break;
            default:
                ok = fail("it holds an object of an unknown kind");
        }
        // A failed object stays InProgress, which does no harm because the failure ends the whole
        // read.
        if (!ok) return false;
        objects_[index].state = State::Done;
        return true;
    }

    std::string_view bytes_;
    const std::size_t valueLimit_, byteLimit_;
    std::size_t offsetWidth_ = 0, referenceWidth_ = 0;
    // tableOffset_ is also where the objects end, the bound that holds tests against.
    std::size_t count_ = 0, top_ = 0, tableOffset_ = 0;
    // Shares its indices with objects_.
    std::vector<std::size_t> offsets_;
    std::vector<Object> objects_;
    std::string why_;
};

}  // namespace

// Looks at the opening bytes alone, so true does not promise that read will succeed. Input shorter
// than the magic gives false.
bool BinaryPropertyListReader::isBinary(std::string_view bytes) {
    return bytes.substr(0, magic.size()) == magic;
}

// `reason` may be null, and is left untouched on success.
std::optional<Value> BinaryPropertyListReader::read(std::string_view bytes, std::string* reason) {
    return Reader(bytes).read(reason);
}

}  // namespace foundation
