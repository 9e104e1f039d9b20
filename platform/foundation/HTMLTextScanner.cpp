#include "foundation/HTMLTextScanner.h"

#include <libxml/HTMLparser.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "foundation/ASCII.h"
#include "foundation/HTMLPlainTextWriter.h"
#include "foundation/LibXMLHTMLReader.h"
#include "foundation/NSStringEncoding.h"

namespace foundation {

namespace {

using ElementRole = HTMLPlainTextWriter::ElementRole;

// The elements the scanner reads itself: those articles use, whose content is ordinary markup. Hidden
// and preformatted elements, the document's own structure (html, head, body), raw-text elements and
// whatever is not listed send the document to the full parser.
constexpr std::string_view kElementNames[] = {
    "a",       "abbr",     "acronym",    "address",  "article",    "aside",   "audio",  "b",       "bdi",
    "bdo",     "big",      "blockquote", "br",       "button",     "caption", "center", "cite",    "code",
    "col",     "colgroup", "data",       "dd",       "del",        "details", "dfn",    "dir",     "div",
    "dl",      "dt",       "em",         "fieldset", "figcaption", "figure",  "font",   "footer",  "form",
    "h1",      "h2",       "h3",         "h4",       "h5",         "h6",      "header", "hgroup",  "hr",
    "i",       "img",      "input",      "ins",      "kbd",        "label",   "legend", "li",      "main",
    "mark",    "menu",     "nav",        "ol",       "p",          "picture", "q",      "s",       "samp",
    "section", "small",    "source",     "span",     "strike",     "strong",  "sub",    "summary", "sup",
    "table",   "tbody",    "td",         "tfoot",    "th",         "thead",   "time",   "tr",      "tt",
    "u",       "ul",       "var",        "video",    "wbr"};
constexpr int kElementCount = static_cast<int>(std::size(kElementNames));
constexpr std::size_t kLongestName = 10;
constexpr std::size_t kLongestAttributeName = 64;
constexpr std::size_t kLongestReferenceName = 32;
// A name as the table looks it up: lowercase, zero-padded.
using NameKey = std::array<char, 16>;

struct Element {
    ElementRole role;
    bool isVoid;  // the parser ends it where it starts
};

class ElementTable {
public:
    static const ElementTable& shared() {
        static const ElementTable table;
        return table;
    }

    // The element's index in kElementNames, or -1; `name` is the lowercase name, zero-padded.
    int idOf(const NameKey& name) const {
        const Packed key = packed(name);
        std::uint32_t slot = slotOf(key);
        while (slots_[slot] >= 0) {
            const Packed& known = keys_[slots_[slot]];
            if (known.low == key.low && known.high == key.high) return slots_[slot];
            slot = (slot + 1) & kSlotMask;
        }
        return -1;
    }
    const Element& operator[](int id) const { return elements_[id]; }

private:
    static constexpr std::uint32_t kSlotMask = 255;

    struct Packed {
        std::uint64_t low = 0;
        std::uint64_t high = 0;
    };
    static Packed packed(const NameKey& name) {
        Packed key;
        std::memcpy(&key.low, name.data(), 8);
        std::memcpy(&key.high, name.data() + 8, 8);
        return key;
    }
    static std::uint32_t slotOf(const Packed& key) {
        const std::uint64_t mixed = (key.low ^ (key.high * 0x9E3779B97F4A7C15ull)) * 0xBF58476D1CE4E5B9ull;
        return static_cast<std::uint32_t>(mixed >> 56) & kSlotMask;
    }

    ElementTable() {
        slots_.fill(-1);
        for (int id = 0; id < kElementCount; ++id) {
            const std::string_view name = kElementNames[id];
            NameKey padded{};
            std::memcpy(padded.data(), name.data(), name.size());
            keys_[id] = packed(padded);
            std::uint32_t slot = slotOf(keys_[id]);
            while (slots_[slot] >= 0) slot = (slot + 1) & kSlotMask;
            slots_[slot] = static_cast<std::int16_t>(id);
            const std::string terminated(name);
            const htmlElemDesc* description =
                htmlTagLookup(reinterpret_cast<const xmlChar*>(terminated.c_str()));
            elements_[id] = {HTMLPlainTextWriter::roleOf(name),
                             description != nullptr && description->empty != 0};
        }
    }

    std::array<std::int16_t, kSlotMask + 1> slots_{};
    std::array<Packed, kElementCount> keys_{};
    std::array<Element, kElementCount> elements_{};
};

// How the parser repairs nesting, asked of the parser itself: its tables say so only through its
// behaviour, so each pair of elements is tried once, by parsing a tiny document, and remembered.
// - On a start tag: whether the tag closes the innermost open element first (a paragraph ends where a
//   list begins, a list item where the next begins).
// - On an end tag of an element open further out: whether it closes an element between (a list's end
//   closes its open item), or is ignored because that element outranks it.
class ParserRules {
public:
    enum Answer : std::uint8_t { Unknown, Keeps, Closes, Unsure };

    static Answer startTagCloses(int open, int next) {
        return remembered(startAnswers(), open, next, [&] { return askOnStart(open, next); });
    }
    static Answer endTagClosesThrough(int inner, int ended) {
        return remembered(endAnswers(), inner, ended, [&] { return askOnEnd(inner, ended); });
    }

private:
    template <class Ask>
    static Answer remembered(std::atomic<std::uint8_t>* answers, int first, int second, Ask ask) {
        std::atomic<std::uint8_t>& known = answers[first * kElementCount + second];
        auto value = static_cast<Answer>(known.load(std::memory_order_relaxed));
        if (value == Unknown) {
            value = ask();
            known.store(value, std::memory_order_relaxed);
        }
        return value;
    }

    // Never destroyed, like every table the readers share: an article may be read while the process exits.
    static std::atomic<std::uint8_t>* startAnswers() {
        static auto* table = new std::atomic<std::uint8_t>[kElementCount * kElementCount]();
        return table;
    }
    static std::atomic<std::uint8_t>* endAnswers() {
        static auto* table = new std::atomic<std::uint8_t>[kElementCount * kElementCount]();
        return table;
    }

    // The parse's events, as (kind, name): '<' a start, '/' an end, '#' text.
    class Recorder final : public LibXMLHTMLReader::Events {
    public:
        void startElement(std::string_view name) override { events.emplace_back('<', name); }
        void endElement(std::string_view name) override { events.emplace_back('/', name); }
        void characters(std::string_view) override { events.emplace_back('#', std::string()); }
        bool is(std::size_t index, char kind, std::string_view name) const {
            return index < events.size() && events[index].first == kind && events[index].second == name;
        }
        std::vector<std::pair<char, std::string>> events;
    };

    // The events of "<body><outer><inner>" and what follows, when they start as expected.
    static std::optional<Recorder> parsedNesting(std::string_view outer, std::string_view inner,
                                                 std::string_view rest) {
        std::string document = "<body><";
        document.append(outer).append("><").append(inner).append(">").append(rest);
        Recorder r;
        if (!LibXMLHTMLReader::read(document, r)) return std::nullopt;
        if (!r.is(0, '<', "html") || !r.is(1, '<', "body") || !r.is(2, '<', outer)) return std::nullopt;
        return r;
    }

    static Answer askOnStart(int open, int next) {
        const std::string_view openName = kElementNames[open];
        const std::string_view nextName = kElementNames[next];
        auto r = parsedNesting(openName, nextName, "");
        if (!r) return Unsure;
        if (r->is(3, '<', nextName)) return Keeps;
        if (r->is(3, '/', openName) && r->is(4, '<', nextName)) return Closes;
        return Unsure;
    }

    static Answer askOnEnd(int inner, int ended) {
        const std::string_view innerName = kElementNames[inner];
        const std::string_view endedName = kElementNames[ended];
        std::string rest = "</";
        rest.append(endedName).append(">x");
        auto r = parsedNesting(endedName, innerName, rest);
        if (!r || !r->is(3, '<', innerName)) return Unsure;
        if (r->is(4, '/', innerName) && r->is(5, '/', endedName) && r->is(6, '#', "")) return Closes;
        if (r->is(4, '#', "")) return Keeps;
        return Unsure;
    }
};

// HTML's named character references as the parser knows them, looked up once per name and thread.
class EntityCache {
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
    };

public:
    // The character's UTF-8, or empty when the parser does not know the name.
    static const std::string& textOf(std::string_view name) {
        thread_local std::unordered_map<std::string, std::string, NameHash, std::equal_to<>> known;
        auto it = known.find(name);
        if (it != known.end()) return it->second;
        const std::string key(name);
        const htmlEntityDesc* entity = htmlEntityLookup(reinterpret_cast<const xmlChar*>(key.c_str()));
        std::string text;
        if (entity != nullptr && entity->value > 0) appendUTF8(text, static_cast<char32_t>(entity->value));
        return known.emplace(key, std::move(text)).first->second;
    }
};

// Characters the parser would also take into a name, where the scanner's names stop.
bool continuesParserName(char c) {
    return c == ':' || c == '-' || c == '_' || c == '.' || static_cast<unsigned char>(c) >= 0x80;
}

// Bytes that end a plain run of text: markup, references, and the control characters the parser drops.
constexpr std::array<bool, 256> kTextStops = [] {
    std::array<bool, 256> stops{};
    for (int c = 0; c < 0x20; ++c) stops[c] = c != '\t' && c != '\n' && c != '\r';
    stops['<'] = stops['&'] = true;
    return stops;
}();

// A character the parser keeps from a numeric reference; C1 controls are left to the parser.
bool isPlainReferencedCharacter(std::uint32_t c) {
    if (c == 0x9 || c == 0xA || c == 0xD) return true;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    return c <= 0xFFFD || (c >= 0x10000 && c <= 0x10FFFF);
}

std::uint64_t loadWord(std::string_view text, std::size_t at) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + at, sizeof word);
    return word;
}

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
// Whether any of the eight bytes is below n (n at most 128), or equal to c.
constexpr std::uint64_t anyBelow(std::uint64_t word, std::uint8_t n) {
    return (word - kOnes * n) & ~word & kHighBits;
}
constexpr std::uint64_t anyEqual(std::uint64_t word, std::uint8_t c) {
    return anyBelow(word ^ (kOnes * c), 1);
}
// Whether the eight bytes may hold a text stop; a word of plain text is passed over at once.
constexpr bool mayStopText(std::uint64_t word) {
    return (anyBelow(word, 0x20) | anyEqual(word, '<') | anyEqual(word, '&')) != 0;
}

// A NUL byte, U+FFFE or U+FFFF (EF BF BE and EF BF BF), where the parser stops reading or reads on its
// own way, in text and in markup alike.
bool holdsCharacterTheParserStopsAt(std::string_view body) {
    if (body.find('\0') != std::string_view::npos) return true;
    for (std::size_t at = body.find("\xEF\xBF"); at != std::string_view::npos;
         at = body.find("\xEF\xBF", at + 1)) {
        if (at + 2 < body.size() && (body[at + 2] == '\xBE' || body[at + 2] == '\xBF')) return true;
    }
    return false;
}

class Scanner {
public:
    explicit Scanner(std::string_view body) : text_(body), table_(ElementTable::shared()) {}

    std::optional<std::string> run() {
        while (position_ < text_.size()) {
            const char c = text_[position_];
            bool read = true;
            if (c == '<') {
                read = readMarkup();
            } else if (c == '&') {
                read = readReference();
            } else {
                read = readText();
            }
            if (!read) return std::nullopt;
        }
        while (!open_.empty()) closeTop();
        return writer_.take();
    }

private:
    static constexpr std::size_t kDeepest = 200;

    bool atEnd(std::size_t at) const { return at >= text_.size(); }
    char at(std::size_t i) const { return i < text_.size() ? text_[i] : '\0'; }
    std::uint64_t wordAt(std::size_t i) const { return loadWord(text_, i); }

    bool readText() {
        const std::size_t start = position_;
        std::size_t end = start;
        while (end + 8 <= text_.size() && !mayStopText(wordAt(end))) end += 8;
        while (end < text_.size() && !kTextStops[static_cast<unsigned char>(text_[end])]) ++end;
        if (end == start) return false;  // a character the parser treats apart
        writer_.characters(text_.substr(start, end - start));
        position_ = end;
        return true;
    }

    bool readReference() {
        std::size_t i = position_ + 1;
        if (at(i) == '#') return readNumericReference(i + 1);
        if (!isASCIILetter(at(i))) {
            // A lone ampersand is text.
            writer_.characters("&");
            ++position_;
            return true;
        }
        const std::size_t nameStart = i;
        // The parser cuts long names short and reads the rest its own way.
        std::size_t parsersName = i;
        while (isASCIIAlphanumeric(at(parsersName)) || continuesParserName(at(parsersName))) ++parsersName;
        if (parsersName - nameStart > kLongestReferenceName) return false;
        while (isASCIIAlphanumeric(at(i))) ++i;
        const std::string_view name = text_.substr(nameStart, i - nameStart);
        if (at(i) == ';') {
            const std::string& character = EntityCache::textOf(name);
            if (!character.empty()) {
                writer_.characters(character);
                position_ = i + 1;
                return true;
            }
        }
        // An unknown name, or one without its semicolon, stays as written.
        writer_.characters(text_.substr(position_, i - position_));
        position_ = i;
        return true;
    }

    bool readNumericReference(std::size_t i) {
        const bool hexadecimal = at(i) == 'x' || at(i) == 'X';
        if (hexadecimal) ++i;
        const std::size_t digitsStart = i;
        std::uint32_t value = 0;
        while (i - digitsStart < 8) {
            const char c = at(i);
            const int digit = hexadecimal ? asciiHexValue(c) : (isASCIIDigit(c) ? c - '0' : -1);
            if (digit < 0) break;
            value = value * (hexadecimal ? 16 : 10) + static_cast<std::uint32_t>(digit);
            ++i;
        }
        if (i == digitsStart || at(i) != ';' || !isPlainReferencedCharacter(value)) return false;
        std::string character;
        appendUTF8(character, value);
        writer_.characters(character);
        position_ = i + 1;
        return true;
    }

    bool readMarkup() {
        const char next = at(position_ + 1);
        if (isASCIILetter(next)) return readStartTag();
        if (next == '/') return readEndTag();
        if (next == '!') return readComment();
        if (next == ' ' || next == '\t' || next == '\n' || isASCIIDigit(next) || next == '=') {
            // Not a tag: the parser keeps the sign as text.
            writer_.characters("<");
            ++position_;
            return true;
        }
        return false;
    }

    // A name of ASCII letters and digits, lowercased into `name`; false when the parser would read on.
    bool readName(std::size_t& i, NameKey& name) {
        std::size_t length = 0;
        while (isASCIIAlphanumeric(at(i))) {
            if (length == kLongestName) return false;
            const char c = at(i);
            name[length++] = asciiLowercase(c);
            ++i;
        }
        return length > 0 && !continuesParserName(at(i));
    }

    bool readStartTag() {
        std::size_t i = position_ + 1;
        NameKey name{};
        if (!readName(i, name)) return false;
        const int id = table_.idOf(name);
        if (id < 0) return false;
        bool selfClosing = false;
        if (!skipAttributes(i, selfClosing)) return false;
        position_ = i;
        return openElement(id, selfClosing);
    }

    // Past the attributes and the tag's end; the values themselves carry no text.
    bool skipAttributes(std::size_t& i, bool& selfClosing) {
        for (;;) {
            const bool separated = isXMLSpace(at(i));
            while (isXMLSpace(at(i))) ++i;
            const char c = at(i);
            if (c == '>') {
                ++i;
                return true;
            }
            if (c == '/') {
                if (at(i + 1) != '>') return false;
                selfClosing = true;
                i += 2;
                return true;
            }
            if (!separated && c != '\0' && text_[i - 1] != '"' && text_[i - 1] != '\'') return false;
            if (!isASCIILetter(c) && c != '_' && c != ':') return false;
            const std::size_t nameStart = i;
            while (isASCIIAlphanumeric(at(i)) || at(i) == '-' || at(i) == '_' || at(i) == ':' || at(i) == '.')
                ++i;
            // The parser cuts long names short and reads the rest its own way.
            if (i - nameStart > kLongestAttributeName || static_cast<unsigned char>(at(i)) >= 0x80)
                return false;
            std::size_t afterName = i;
            while (isXMLSpace(at(afterName))) ++afterName;
            if (at(afterName) != '=') continue;
            i = afterName + 1;
            while (isXMLSpace(at(i))) ++i;
            const char quote = at(i);
            if (quote == '"' || quote == '\'') {
                const std::size_t close = text_.find(quote, i + 1);
                if (close == std::string_view::npos) return false;
                i = close + 1;
            } else {
                const std::size_t valueStart = i;
                while (!atEnd(i) && !isXMLSpace(text_[i]) && text_[i] != '>') ++i;
                if (i == valueStart || atEnd(i)) return false;
            }
        }
    }

    bool readEndTag() {
        std::size_t i = position_ + 2;
        NameKey name{};
        if (!isASCIILetter(at(i)) || !readName(i, name)) return false;
        while (isXMLSpace(at(i))) ++i;
        if (at(i) != '>') return false;
        const int id = table_.idOf(name);
        if (id < 0 || table_[id].isVoid) return false;
        position_ = i + 1;
        if (!open_.empty() && open_.back() == id) {
            closeTop();
            return true;
        }
        return closeOuter(id);
    }

    // An end tag of an element open further out closes every element inside it, unless one of them
    // outranks it: then, as when nothing of its name is open, the tag is ignored.
    bool closeOuter(int id) {
        std::size_t match = open_.size();
        while (match > 0 && open_[match - 1] != id) --match;
        if (match == 0) return true;
        for (std::size_t i = match; i < open_.size(); ++i) {
            const ParserRules::Answer answer = ParserRules::endTagClosesThrough(open_[i], id);
            if (answer == ParserRules::Keeps) return true;
            if (answer != ParserRules::Closes) return false;
        }
        while (open_.size() >= match) closeTop();
        return true;
    }

    bool readComment() {
        if (text_.compare(position_, 4, "<!--") != 0) return false;
        const std::size_t bodyStart = position_ + 4;
        if (at(bodyStart) == '>' || at(bodyStart) == '-') return false;
        const std::size_t close = text_.find("--", bodyStart);
        if (close == std::string_view::npos || at(close + 2) != '>') return false;
        position_ = close + 3;
        return true;
    }

    bool openElement(int id, bool selfClosing) {
        while (!open_.empty()) {
            const ParserRules::Answer answer = ParserRules::startTagCloses(open_.back(), id);
            if (answer == ParserRules::Keeps) break;
            if (answer != ParserRules::Closes) return false;
            closeTop();
        }
        writer_.startElement(table_[id].role);
        if (table_[id].isVoid || selfClosing) {
            writer_.endElement(table_[id].role);
            return true;
        }
        open_.push_back(id);
        return open_.size() <= kDeepest;
    }

    void closeTop() {
        writer_.endElement(table_[open_.back()].role);
        open_.pop_back();
    }

    std::string_view text_;
    const ElementTable& table_;
    std::size_t position_ = 0;
    HTMLPlainTextWriter writer_;
    std::vector<int> open_;
};

}  // namespace

std::optional<std::string> HTMLTextScanner::plainTextOfBody(std::string_view body) {
    if (holdsCharacterTheParserStopsAt(body)) return std::nullopt;
    Scanner scanner(body);
    return scanner.run();
}

}  // namespace foundation
