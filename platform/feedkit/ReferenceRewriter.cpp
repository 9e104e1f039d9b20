#include "feedkit/ReferenceRewriter.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "feedkit/HTMLEntities.h"
#include "foundation/ASCII.h"
#include "foundation/NSStringEncoding.h"

namespace feedkit {

namespace {

using foundation::isASCIIDigit;
using foundation::isASCIILetter;
// The characters of an XML name beyond its first, as far as a reference to an HTML name uses them.
bool isNameCharacter(char c) {
    return isASCIILetter(c) || isASCIIDigit(c) || c == '.' || c == '-' || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

bool isPredefined(std::string_view name) {
    return name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos";
}
char predefinedCharacter(std::string_view name) {
    return name == "amp" ? '&' : name == "lt" ? '<' : name == "gt" ? '>' : name == "quot" ? '"' : '\'';
}

// Appends "&#xH;" for each character of a UTF-8 text.
void appendNumericReferences(std::string& out, std::string_view utf8) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        std::uint32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra && i + k < utf8.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += static_cast<std::size_t>(extra) + 1;
        char digits[8];
        int n = 0;
        do {
            digits[n++] = kHex[code & 0xF];
            code >>= 4;
        } while (code != 0);
        out += "&#x";
        while (n > 0) out += digits[--n];
        out += ';';
    }
}

// The characters XML allows in a document.
bool isXMLCharacter(std::uint32_t code) {
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

void appendUTF8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Bytes of character data that need a look of their own: references, markup, line ends, "]]>",
// control characters and the lead byte of U+FFFE and U+FFFF.
struct SpecialBytes {
    bool table[256] = {};
    constexpr SpecialBytes() {
        for (int c = 0; c < 0x20; ++c) table[c] = c != '\t' && c != '\n';
        table[static_cast<unsigned char>('&')] = true;
        table[static_cast<unsigned char>('<')] = true;
        table[static_cast<unsigned char>(']')] = true;
        table[0xEF] = true;
    }
};
constexpr SpecialBytes kSpecialBytes;

// Longer runs stay with libxml2, which refuses a text node of 10,000,000 bytes or more.
constexpr std::size_t kMaximumLiftedRun = 1000000;

using Predefined = ReferenceRewriter::Predefined;
using CharacterData = ReferenceRewriter::CharacterData;

class Rewriter {
public:
    Rewriter(std::string_view document, Predefined predefined, CharacterData characterData)
        : in_(document),
          predefined_(predefined),
          // A document that writes a marker itself keeps its character data in place.
          lifts_(characterData == CharacterData::Lift &&
                 document.find(ReferenceRewriter::kTextMarker) == std::string_view::npos &&
                 document.find(ReferenceRewriter::kCDATAMarker) == std::string_view::npos) {}

    ReferenceRewriter::Rewritten run() {
        while (pos_ < in_.size()) {
            const std::size_t next = nextMarkupOrReference(pos_);
            if (next == in_.size()) break;
            pos_ = next;
            if (in_[pos_] == '<' && startsMarkupAt(pos_)) {
                runStart_ = kNoRun;
                skipMarkupDeclaration();
            } else if (!liftRun()) {
                in_[pos_] == '<' ? skipMarkupDeclaration() : mendReference();
            }
        }
        if (!out_) return {};
        out_->append(in_.substr(copied_));
        return {std::move(out_), std::move(sections_), std::move(texts_)};
    }

private:
    // The first '<' or '&' from `from` on, or the end; the plain run between them is the document's bulk.
    std::size_t nextMarkupOrReference(std::size_t from) const {
        const char* p = in_.data() + from;
        const char* end = in_.data() + in_.size();
        while (p != end && *p != '<' && *p != '&') ++p;
        return static_cast<std::size_t>(p - in_.data());
    }

    bool startsWith(std::string_view prefix) const { return startsWithAt(pos_, prefix); }
    bool startsWithAt(std::size_t at, std::string_view prefix) const {
        return in_.substr(at, prefix.size()) == prefix;
    }

    // Whether the "<" at `at` starts markup, rather than standing for itself ("a < b").
    bool startsMarkupAt(std::size_t at) const {
        const char next = at + 1 < in_.size() ? in_[at + 1] : ' ';
        return isASCIILetter(next) || next == '_' || next == ':' || next == '/' || next == '!' ||
               next == '?' || static_cast<unsigned char>(next) >= 0x80;
    }

    // Moves past a comment, CDATA section, processing instruction or document type declaration; past
    // only the "<" of a tag (whose attribute values hold references of their own). A "<" that starts
    // no markup at all ("a < b") becomes "&lt;". Character data may start after each.
    void skipMarkupDeclaration() {
        if (startsWith("<!--")) {
            skipPast("-->", 4);
        } else if (startsWith("<![CDATA[")) {
            liftCDATA();
        } else if (startsWith(ReferenceRewriter::kCDATAMarker)) {
            dropMarkerLookalike();
        } else if (startsWith("<?")) {
            skipPast("?>", 2);
        } else if (startsWith("<!DOCTYPE")) {
            lifts_ = false;
            return skipDoctype();
        } else if (startsMarkupAt(pos_)) {
            return skipTagOpening();
        } else {
            return replace(pos_, 1, [this](std::string& out) { out += escaped('<'); });
        }
        if (seenStartTag_) runStart_ = pos_;
    }

    // Past the "<" of a tag, noting where the character data after it starts when the tag ends
    // plainly (its attribute values are mended on the way by the main loop).
    void skipTagOpening() {
        const std::size_t open = pos_++;
        if (!lifts_) return;
        char quote = 0;
        for (std::size_t i = pos_; i < in_.size(); ++i) {
            const char c = in_[i];
            if (c == '<') return;
            if (quote != 0) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                if (in_[open + 1] != '/' && in_[open + 1] != '!') seenStartTag_ = true;
                if (seenStartTag_) runStart_ = i + 1;
                return;
            }
        }
    }

    // At the first reference or lone "<" of a run of character data: takes the whole run out, read,
    // when libxml2 would read it without fault.
    bool liftRun() {
        if (!lifts_ || runStart_ == kNoRun || runStart_ > pos_) return false;  // in a tag still
        const std::size_t start = runStart_;
        runStart_ = kNoRun;
        if (start < copied_) return false;
        std::string text;
        const std::optional<std::size_t> end = readRun(start, text);
        if (!end) return false;
        replace(start, *end - start, [&](std::string& out) {
            out += ReferenceRewriter::kTextMarker;
            out += ' ';
            out += std::to_string(texts_.size());
            out += "?>";
        });
        texts_.push_back(std::move(text));
        return true;
    }

    // Reads the character data from `start` to the next markup as libxml2 reads the run once mended:
    // line ends as line feeds, references as their characters. Answers where the run ends; none for a
    // run that libxml2 would find fault with, that the document ends in, or that is too long.
    std::optional<std::size_t> readRun(std::size_t start, std::string& text) const {
        text.reserve(std::min<std::size_t>(in_.size() - start, 4096));
        std::size_t i = start;
        while (i < in_.size()) {
            if (i - start > kMaximumLiftedRun) return std::nullopt;
            std::size_t plain = i;
            while (plain < in_.size() && !kSpecialBytes.table[static_cast<unsigned char>(in_[plain])])
                ++plain;
            text.append(in_.data() + i, plain - i);
            i = plain;
            if (i == in_.size()) return std::nullopt;
            const auto c = static_cast<unsigned char>(in_[i]);
            if (c == '<') {
                if (startsMarkupAt(i)) break;
                text += '<';
                ++i;
            } else if (c == '&') {
                i = readReference(i, text);
                if (i == kNoRun) return std::nullopt;
            } else if (c == '\r') {
                text += '\n';
                i += startsWithAt(i + 1, "\n") ? 2 : 1;
            } else if (c == ']') {
                if (startsWithAt(i, "]]>")) return std::nullopt;
                text += ']';
                ++i;
            } else if (c == 0xEF) {
                if (startsWithAt(i, "\xEF\xBF\xBE") || startsWithAt(i, "\xEF\xBF\xBF")) return std::nullopt;
                text += static_cast<char>(c);
                ++i;
            } else {
                return std::nullopt;  // a control character
            }
        }
        if (i - start > kMaximumLiftedRun || !foundation::isValidUTF8(in_.substr(start, i - start)))
            return std::nullopt;
        return i;
    }

    // Reads the "&" at `at` as mendReference mends it and libxml2 then reads it; answers the position
    // after it, or kNoRun for a character reference to a character XML does not allow.
    std::size_t readReference(std::size_t at, std::string& text) const {
        std::size_t i = at + 1;
        if (i < in_.size() && in_[i] == '#') {
            ++i;
            const bool hex = i < in_.size() && in_[i] == 'x';
            if (hex) ++i;
            const std::size_t digitsStart = i;
            std::uint32_t code = 0;
            for (; i < in_.size() && (hex ? foundation::isASCIIHexDigit(in_[i]) : isASCIIDigit(in_[i]));
                 ++i) {
                const char d = in_[i];
                const std::uint32_t digit = isASCIIDigit(d) ? d - '0' : (d | 0x20) - 'a' + 10;
                code = std::min<std::uint32_t>(code * (hex ? 16 : 10) + digit, 0x110000);
            }
            if (i > digitsStart && i < in_.size() && in_[i] == ';') {
                if (!isXMLCharacter(code)) return kNoRun;
                appendUTF8(text, code);
                return i + 1;
            }
        } else if (i < in_.size() && (isASCIILetter(in_[i]) || in_[i] == '_' || in_[i] == ':')) {
            ++i;
            while (i < in_.size() && (isNameCharacter(in_[i]) || in_[i] == ':')) ++i;
            if (i < in_.size() && in_[i] == ';') {
                const std::string_view name = in_.substr(at + 1, i - at - 1);
                if (isPredefined(name)) {
                    text += predefinedCharacter(name);
                    return i + 1;
                }
                if (auto characters = HTMLEntities::characters(name)) {
                    text += *characters;
                    return i + 1;
                }
            }
        }
        text += '&';  // mended to "&amp;"
        return at + 1;
    }

    // Takes a CDATA section's text out of the document, leaving a marker in its place that holds its
    // number and as many line breaks (so that error lines stay right). libxml2 reads CDATA a character
    // at a time, and article HTML is most of a feed.
    void liftCDATA() {
        const std::size_t end = in_.find("]]>", pos_ + 9);
        if (end == std::string_view::npos) return skipPast("]]>", 9);
        const std::string_view text = in_.substr(pos_ + 9, end - pos_ - 9);
        replace(pos_, end + 3 - pos_, [&](std::string& out) {
            out += ReferenceRewriter::kCDATAMarker;
            out += ' ';
            out += std::to_string(sections_.size());
            std::size_t lines = 0;
            for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1))
                ++lines;
            out.append(lines, '\n');
            out += "?>";
        });
        sections_.push_back(text);
    }

    // A processing instruction of the document that looks like a marker goes (nothing reads them).
    void dropMarkerLookalike() {
        const std::size_t end = in_.find("?>", pos_);
        const std::size_t stop = end == std::string_view::npos ? in_.size() : end + 2;
        replace(pos_, stop - pos_, [](std::string&) {});
    }

    void skipPast(std::string_view terminator, std::size_t openerLength) {
        const std::size_t end = in_.find(terminator, pos_ + openerLength);
        pos_ = end == std::string_view::npos ? in_.size() : end + terminator.size();
    }

    // To the ">" that closes the declaration, past an internal subset and quoted literals.
    void skipDoctype() {
        int depth = 0;
        char quote = 0;
        for (++pos_; pos_ < in_.size(); ++pos_) {
            const char c = in_[pos_];
            if (quote != 0) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '[') {
                ++depth;
                hasInternalSubset_ = true;
            } else if (c == ']') {
                if (depth > 0) --depth;
            } else if (c == '>' && depth == 0) {
                ++pos_;
                return;
            }
        }
    }

    // At an "&": keeps a well-formed reference XML reads, rewrites the rest.
    void mendReference() {
        const std::size_t start = pos_;
        std::size_t i = start + 1;
        if (i < in_.size() && in_[i] == '#') {
            ++i;
            const bool hex = i < in_.size() && (in_[i] == 'x');
            if (hex) ++i;
            const std::size_t digitsStart = i;
            while (i < in_.size() && (hex ? foundation::isASCIIHexDigit(in_[i]) : isASCIIDigit(in_[i]))) ++i;
            if (i > digitsStart && i < in_.size() && in_[i] == ';') {
                pos_ = i + 1;
                return;
            }
            return replace(start, 1, [this](std::string& out) { out += escaped('&'); });
        }
        if (i < in_.size() && (isASCIILetter(in_[i]) || in_[i] == '_' || in_[i] == ':')) {
            ++i;
            while (i < in_.size() && (isNameCharacter(in_[i]) || in_[i] == ':')) ++i;
            if (i < in_.size() && in_[i] == ';') {
                const std::string_view name = in_.substr(start + 1, i - start - 1);
                if (isPredefined(name) && predefined_ == Predefined::AsNumbers) {
                    return replace(start, i + 1 - start,
                                   [&](std::string& out) { out += escaped(predefinedCharacter(name)); });
                }
                if (isPredefined(name) || hasInternalSubset_) {
                    pos_ = i + 1;
                    return;
                }
                if (auto characters = HTMLEntities::characters(name)) {
                    return replace(start, i + 1 - start,
                                   [&](std::string& out) { appendNumericReferences(out, *characters); });
                }
            }
        }
        replace(start, 1, [this](std::string& out) { out += escaped('&'); });
    }

    // A character that markup would otherwise take for its own, as a reference.
    std::string_view escaped(char c) const {
        if (predefined_ == Predefined::AsNumbers)
            return c == '&'   ? "&#38;"
                   : c == '<' ? "&#60;"
                   : c == '>' ? "&#62;"
                   : c == '"' ? "&#34;"
                              : "&#39;";
        return c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '"' ? "&quot;" : "&apos;";
    }

    // Replaces `length` bytes at `start` with what `write` appends, and moves past them.
    template <class Write>
    void replace(std::size_t start, std::size_t length, Write write) {
        if (!out_) {
            out_.emplace();
            out_->reserve(in_.size() + in_.size() / 16);
        }
        out_->append(in_.substr(copied_, start - copied_));
        write(*out_);
        copied_ = start + length;
        pos_ = copied_;
    }

    static constexpr std::size_t kNoRun = std::string_view::npos;

    std::string_view in_;
    Predefined predefined_;
    bool lifts_;
    bool seenStartTag_ = false;
    std::size_t runStart_ = kNoRun;  // where the character data under way started, when known
    std::vector<std::string> texts_;
    std::size_t pos_ = 0;
    std::size_t copied_ = 0;
    bool hasInternalSubset_ = false;
    std::optional<std::string> out_;
    std::vector<std::string_view> sections_;
};

}  // namespace

ReferenceRewriter::Rewritten ReferenceRewriter::rewritten(std::string_view document, Predefined predefined,
                                                          CharacterData characterData) {
    return Rewriter(document, predefined, characterData).run();
}

}  // namespace feedkit
