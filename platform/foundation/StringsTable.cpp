/*
 * Turns the bytes of a string table into a map from keys to translations. Binary property lists go
 * straight to the property-list reader; other bytes are first decoded to checked UTF-8, and that
 * text goes to the same reader if it opens with "<", or else to a hand-written scanner of the text
 * form. Reading a file only adds checks before handing its bytes to the same parse. A failure
 * gives nullopt for the whole table, and both public entry points make the reason pointer non-null
 * first, because the helpers write through it unchecked.
 */
#include "foundation/StringsTable.h"

#include <unicode/utf16.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/ASCII.h"
#include "foundation/NSStringEncoding.h"
#include "foundation/PropertyList.h"

namespace foundation {

namespace {

// UTF-8 text of the bytes after an optional byte-order mark; nullopt for bytes in no encoding.
std::optional<std::string> decodedText(const std::string& bytes, std::string* reason) {
    auto startsWith = [&](std::string_view mark) { return std::string_view(bytes).starts_with(mark); };
    if (startsWith("\xFF\xFE") || startsWith("\xFE\xFF")) {
        // FE FF puts the high byte of each unit first, FF FE the low byte: "A" is 00 41 after the
        // first mark and 41 00 after the second.
        bool bigEndian = bytes[0] == '\xFE';
        if (bytes.size() % 2 != 0) {
            *reason = "it ends inside a UTF-16 unit";
            return std::nullopt;
        }
        // The mark itself is skipped, or it would become a character in front of the first key.
        auto text =
            stringWithData(reinterpret_cast<const std::uint8_t*>(bytes.data()) + 2, bytes.size() - 2,
                           bigEndian ? NSUTF16BigEndianStringEncoding : NSUTF16LittleEndianStringEncoding);
        // Whole units: only a surrogate without its partner is left to refuse.
        if (!text) *reason = "it holds an unpaired UTF-16 surrogate";
        return text;
    }
    // The mark must go: its bytes are neither blanks nor bare-word characters, so the text reader
    // would refuse the first entry.
    std::string text = startsWith("\xEF\xBB\xBF") ? bytes.substr(3) : bytes;
    if (!isValidUTF8(text)) {
        *reason = "it is neither UTF-8 nor UTF-16";
        return std::nullopt;
    }
    return text;
}

// All or nothing: one entry that is not a text refuses the table. The argument may also be the raw
// bytes of a binary list, which parse() passes on undecoded.
std::optional<StringsTable::Entries> entriesOfPropertyList(const std::string& text, std::string* reason) {
    auto tree = PropertyList::parse(text, reason);
    if (!tree) return std::nullopt;
    Value value = tree->toValue();
    const Value::Dictionary* dictionary = value.dictionary();
    if (!dictionary) {
        *reason = "its property list is not a dictionary";
        return std::nullopt;
    }
    StringsTable::Entries entries;
    for (const auto& [key, entry] : *dictionary) {
        auto translation = entry.string();
        if (!translation) {
            *reason = "the entry \"" + key + "\" is not a text";
            return std::nullopt;
        }
        entries[key] = *translation;
    }
    return entries;
}

// The text form: a sequence of `string = string;` or `string;` (the key as its own value), where a
// string is quoted with escapes or a bare word, between blanks and C or C++ comments.
class TextFormReader {
public:
    explicit TextFormReader(const std::string& text) : text_(text) {}

    // Takes one entry per turn: `"a" = "b"; c;` gives a→b and c→c, and a text of blanks and
    // comments alone gives an empty table. Every break follows a fail(), which supplies the
    // problem and position that the reason after the loop is built from; a new way out of the loop
    // must do the same.
    std::optional<StringsTable::Entries> read(std::string* reason) {
        StringsTable::Entries entries;
        while (skipBlanksAndComments()) {
            if (atEnd()) return entries;
            auto key = readString();
            if (!key || !skipBlanksAndComments()) break;
            // A copy, so moving the key into the map below does not empty the value of an entry
            // without "=".
            std::string value = *key;
            if (peek() == '=') {
                ++position_;
                if (!skipBlanksAndComments()) break;
                auto read = readString();
                if (!read || !skipBlanksAndComments()) break;
                value = std::move(*read);
            }
            // At the end of the text peek() gives '\0', so a last entry without its ";" is refused
            // too.
            if (peek() != ';') {
                fail(atEnd() ? "a \";\" is missing at the end" : "a \";\" or \"=\" is expected");
                break;
            }
            ++position_;
            // Assignment rather than insertion, which would keep the first value of a repeated
            // key.
            entries[std::move(*key)] = std::move(value);
        }
        *reason = problem_ + " on line " + std::to_string(line());
        return std::nullopt;
    }

private:
    bool atEnd() const { return position_ >= text_.size(); }
    // The '\0' spares callers a bounds check. A NUL byte inside the text looks the same, so
    // atEnd() decides where the difference matters.
    char peek() const { return atEnd() ? '\0' : text_[position_]; }
    std::size_t line() const {
        std::size_t end = std::min(problemAt_, text_.size());
        return 1 + static_cast<std::size_t>(std::count(text_.begin(), text_.begin() + end, '\n'));
    }
    // Records the current position, so a caller that wants another place named moves position_
    // first. The result is false so that a bool function can return the call directly.
    bool fail(const std::string& problem) {
        problem_ = problem;
        problemAt_ = position_;
        return false;
    }

    // "/" belongs to a word, and comments are looked for only between tokens: `key//note` is a
    // single word, while `key //note` is a word and a comment.
    static bool isBareWordCharacter(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '.' || c == '$' || c == ':' || c == '/' || c == '-' || c == '+';
    }

    // false (with the problem set) only for a comment that never ends.
    bool skipBlanksAndComments() {
        // Loops because blanks and comments may alternate. A "//" comment stops before its
        // newline, which the next turn skips as a blank.
        while (!atEnd()) {
            char c = text_[position_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
                ++position_;
            } else if (text_.compare(position_, 2, "//") == 0) {
                while (!atEnd() && text_[position_] != '\n') ++position_;
            } else if (text_.compare(position_, 2, "/*") == 0) {
                std::size_t end = text_.find("*/", position_ + 2);
                if (end == std::string::npos) return fail("a comment does not end");
                position_ = end + 2;
            } else {
                return true;
            }
        }
        return true;
    }

    std::optional<std::string> readString() {
        if (peek() == '"') return readQuoted();
        std::size_t start = position_;
        while (!atEnd() && isBareWordCharacter(text_[position_])) ++position_;
        // A bare word needs at least one character; an empty text can only be written with quotes.
        if (position_ == start) {
            fail(atEnd() ? "a text is missing at the end" : "a text is expected");
            return std::nullopt;
        }
        return text_.substr(start, position_ - start);
    }

    // Each digit shifts the earlier ones up by four bits: "00e9" goes 0, 0, 14, then 14 * 16 + 9 =
    // 233. Exactly four digits are read, so a fifth is ordinary text.
    std::optional<uint32_t> readHexUnit() {
        uint32_t unit = 0;
        for (int digit = 0; digit < 4; ++digit) {
            char c = peek();
            int v = asciiHexValue(c);
            if (v < 0) {
                fail("a \\U escape needs four hexadecimal digits");
                return std::nullopt;
            }
            unit = unit << 4 | static_cast<uint32_t>(v);
            ++position_;
        }
        return unit;
    }

    // After "\U" or "\u": one UTF-16 unit, or a surrogate pair written as two escapes.
    std::optional<UChar32> readUnicodeEscape() {
        auto unit = readHexUnit();
        if (!unit) return std::nullopt;
        if (U16_IS_TRAIL(*unit)) {
            fail("a \\U escape holds an unpaired surrogate");
            return std::nullopt;
        }
        if (!U16_IS_LEAD(*unit)) return static_cast<UChar32>(*unit);
        // A lead surrogate means nothing alone, so its trail must follow directly as a second
        // escape: \UD83D\UDE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        if (text_.compare(position_, 2, "\\U") != 0 && text_.compare(position_, 2, "\\u") != 0) {
            fail("a \\U escape holds an unpaired surrogate");
            return std::nullopt;
        }
        position_ += 2;
        auto trail = readHexUnit();
        if (!trail) return std::nullopt;
        if (!U16_IS_TRAIL(*trail)) {
            fail("a \\U escape holds an unpaired surrogate");
            return std::nullopt;
        }
        return U16_GET_SUPPLEMENTARY(*unit, *trail);
    }

    std::optional<std::string> readQuoted() {
        // Remembered so that a missing closing quote is reported where the text opens, not at the
        // end of the file.
        std::size_t opening = position_++;
        std::string out;
        while (!atEnd()) {
            char c = text_[position_++];
            if (c == '"') return out;
            if (c != '\\') {
                // Bytes are copied as they are, raw newlines included. Those of a multi-byte UTF-8
                // character are all 0x80 or above, so none is mistaken for a quote or a backslash.
                out.push_back(c);
                continue;
            }
            if (atEnd()) break;
            char e = text_[position_++];
            switch (e) {
                case 'n':
                    out.push_back('\n');
                    break;
                case 't':
                    out.push_back('\t');
                    break;
                case 'r':
                    out.push_back('\r');
                    break;
                case 'a':
                    out.push_back('\a');
                    break;
                case 'b':
                    out.push_back('\b');
                    break;
                case 'f':
                    out.push_back('\f');
                    break;
                case 'v':
                    out.push_back('\v');
                    break;
                case 'U':
                case 'u': {
                    auto code = readUnicodeEscape();
                    if (!code) return std::nullopt;
                    appendUTF8(out, *code);
                    break;
                }
                default:
                    if (e >= '0' && e <= '7') {
                        // Up to three octal digits: a code point below 256.
                        UChar32 code = e - '0';
                        // The digit already read plus at most two more: \1012 is \101, which is 64
                        // + 1 = 65 or "A", followed by a plain 2.
                        for (int more = 0; more < 2 && peek() >= '0' && peek() <= '7'; ++more) {
                            code = code * 8 + (text_[position_++] - '0');
                        }
                        appendUTF8(out, code);
                    } else {
                        // \" \\ \' and any other character stand for themselves.
                        out.push_back(e);
                    }
            }
        }
        position_ = opening;
        fail("a quoted text does not end");
        return std::nullopt;
    }

    const std::string& text_;
    std::size_t position_ = 0;
    std::string problem_;
    std::size_t problemAt_ = 0;
};

// No entry of the text form can begin with "<", so this check takes no valid text table away from
// TextFormReader.
bool looksLikeXMLPropertyList(const std::string& text) {
    std::size_t start = text.find_first_not_of(" \t\r\n");
    return start != std::string::npos && text.compare(start, 1, "<") == 0;
}

}  // namespace

std::optional<StringsTable::Entries> StringsTable::parse(const std::string& bytes, std::string* reason) {
    std::string ignored;
    if (!reason) reason = &ignored;
    if (bytes.size() > maximumSize) {
        *reason = "it is too large";
        return std::nullopt;
    }
    // Binary lists go through the property-list reader, which bounds what their shared references expand to.
    if (bytes.starts_with("bplist")) return entriesOfPropertyList(bytes, reason);
    auto text = decodedText(bytes, reason);
    if (!text) return std::nullopt;
    if (looksLikeXMLPropertyList(*text)) return entriesOfPropertyList(*text, reason);
    return TextFormReader(*text).read(reason);
}

std::optional<StringsTable::Entries> StringsTable::read(const std::string& path, std::string* reason) {
    std::string ignored;
    if (!reason) reason = &ignored;
    std::error_code ec;
    // The error-code overload answers false for a missing path instead of throwing. Directories
    // and pipes stop here as well.
    if (!std::filesystem::is_regular_file(path, ec)) {
        *reason = "it is not a file";
        return std::nullopt;
    }
    auto size = std::filesystem::file_size(path, ec);
    // Checked before reading, so an oversized file is never loaded; parse() checks again the bytes
    // that were really read.
    if (ec || size > maximumSize) {
        *reason = ec ? "its size cannot be read" : "it is too large";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *reason = "it cannot be opened";
        return std::nullopt;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return parse(bytes.str(), reason);
}

}  // namespace foundation
