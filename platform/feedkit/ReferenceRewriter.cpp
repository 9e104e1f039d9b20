#include "feedkit/ReferenceRewriter.h"

#include <cstdint>
#include <string>
#include <vector>

#include "feedkit/HTMLEntities.h"
#include "foundation/ASCII.h"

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

using Predefined = ReferenceRewriter::Predefined;

class Rewriter {
public:
    Rewriter(std::string_view document, Predefined predefined) : in_(document), predefined_(predefined) {}

    ReferenceRewriter::Rewritten run() {
        while (pos_ < in_.size()) {
            const std::size_t next = nextMarkupOrReference(pos_);
            if (next == in_.size()) break;
            pos_ = next;
            if (in_[pos_] == '<') {
                skipMarkupDeclaration();
            } else {
                mendReference();
            }
        }
        if (!out_) return {};
        out_->append(in_.substr(copied_));
        return {std::move(out_), std::move(sections_)};
    }

private:
    // The first '<' or '&' from `from` on, or the end; the plain run between them is the document's bulk.
    std::size_t nextMarkupOrReference(std::size_t from) const {
        const char* p = in_.data() + from;
        const char* end = in_.data() + in_.size();
        while (p != end && *p != '<' && *p != '&') ++p;
        return static_cast<std::size_t>(p - in_.data());
    }

    bool startsWith(std::string_view prefix) const { return in_.substr(pos_, prefix.size()) == prefix; }

    // Moves past a comment, CDATA section, processing instruction or document type declaration; past
    // only the "<" of a tag (whose attribute values hold references of their own). A "<" that starts
    // no markup at all ("a < b") becomes "&lt;".
    void skipMarkupDeclaration() {
        if (startsWith("<!--")) return skipPast("-->", 4);
        if (startsWith("<![CDATA[")) return liftCDATA();
        if (startsWith(ReferenceRewriter::kCDATAMarker)) return dropMarkerLookalike();
        if (startsWith("<?")) return skipPast("?>", 2);
        if (startsWith("<!DOCTYPE")) return skipDoctype();
        const char next = pos_ + 1 < in_.size() ? in_[pos_ + 1] : ' ';
        if (isASCIILetter(next) || next == '_' || next == ':' || next == '/' || next == '!' ||
            static_cast<unsigned char>(next) >= 0x80) {
            ++pos_;
            return;
        }
        replace(pos_, 1, [this](std::string& out) { out += escaped('<'); });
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

    std::string_view in_;
    Predefined predefined_;
    std::size_t pos_ = 0;
    std::size_t copied_ = 0;
    bool hasInternalSubset_ = false;
    std::optional<std::string> out_;
    std::vector<std::string_view> sections_;
};

}  // namespace

ReferenceRewriter::Rewritten ReferenceRewriter::rewritten(std::string_view document, Predefined predefined) {
    return Rewriter(document, predefined).run();
}

}  // namespace feedkit
