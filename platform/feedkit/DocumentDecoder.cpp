/*
 * Brings a feed document of unknown encoding to UTF-8 for the XML parser. decode() picks one label
 * from the byte order mark, the content type, the byte pattern or the XML declaration, in that
 * order, and asUTF8() converts by it through ICU and UTF-16. Bytes that are already valid UTF-8
 * are not copied: the result then has no text, only the length of the mark to skip. Last, an XML
 * declaration that names another encoding is rewritten to match the new text.
 */
#include "feedkit/DocumentDecoder.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ustring.h>

#include <climits>
#include <cstring>
#include <memory>

#include "foundation/ASCII.h"
#include "foundation/NSStringEncoding.h"

namespace feedkit {

namespace {

using foundation::asciiLowercase;
using foundation::isXMLSpace;
using foundation::trimmingXMLSpace;

// Trims outside and inside the quotes, and removes them only as a matching pair: a lone quote
// stays part of the value.
std::string_view unquoted(std::string_view text) {
    text = trimmingXMLSpace(text);
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
        text = text.substr(1, text.size() - 2);
    return trimmingXMLSpace(text);
}

struct Mark {
    const char* encoding;
    std::size_t length;
};

// The UTF-32 marks are tested before the UTF-16 ones, because FF FE 00 00 also begins with the
// UTF-16LE mark FF FE. Each test checks the length first, so short or empty input reads nothing
// out of bounds.
std::optional<Mark> byteOrderMark(const std::uint8_t* d, std::size_t n) {
    if (n >= 4 && d[0] == 0x00 && d[1] == 0x00 && d[2] == 0xFE && d[3] == 0xFF) return Mark{"UTF-32BE", 4};
    if (n >= 4 && d[0] == 0xFF && d[1] == 0xFE && d[2] == 0x00 && d[3] == 0x00) return Mark{"UTF-32LE", 4};
    if (n >= 3 && d[0] == 0xEF && d[1] == 0xBB && d[2] == 0xBF) return Mark{"UTF-8", 3};
    if (n >= 2 && d[0] == 0xFE && d[1] == 0xFF) return Mark{"UTF-16BE", 2};
    if (n >= 2 && d[0] == 0xFF && d[1] == 0xFE) return Mark{"UTF-16LE", 2};
    return std::nullopt;
}

// UTF-16 without a mark, known by how it writes the "<" that starts an XML document.
const char* unmarkedUTF16(const std::uint8_t* d, std::size_t n) {
    // The bytes 3C 00 3F 00 are "<?" in little-endian UTF-16. The third byte must not be zero,
    // which keeps out a UTF-32LE "<", written 3C 00 00 00.
    if (n >= 4 && d[0] == '<' && d[1] == 0 && d[2] != 0 && d[3] == 0) return "UTF-16LE";
    if (n >= 4 && d[0] == 0 && d[1] == '<' && d[2] == 0 && d[3] != 0) return "UTF-16BE";
    return nullptr;
}

// Where the XML declaration (which may follow white space, a slip that is read) names its encoding.
struct Declared {
    // Counted in bytes from the start of the searched text, and covering the name without its
    // quotes, so that decode() can replace exactly that range.
    std::size_t offset, length;
};
std::optional<Declared> encodingDeclaration(const std::uint8_t* d, std::size_t n) {
    // Only the first 1024 bytes are searched, which bounds the work on a large document without a
    // declaration.
    std::string_view head(reinterpret_cast<const char*>(d), std::min<std::size_t>(n, 1024));
    std::size_t start = 0;
    while (start < head.size() && isXMLSpace(head[start])) ++start;
    if (head.substr(start, 5) != "<?xml") return std::nullopt;
    // To its "?>", or to the first ">" of a declaration that lacks the "?" (libxml2 still reads it).
    std::size_t end = head.find('>', start);
    if (end == std::string_view::npos) end = head.size();
    const std::string_view declaration = head.substr(start, end - start);
    const std::size_t key = declaration.find("encoding");
    if (key == std::string_view::npos) return std::nullopt;
    // Searching from the key passes over the "=" of version. In <?xml version="1.0"
    // encoding="ISO-8859-1"?> the key is at 20, the "=" at 28 and the opening quote at 29, which
    // gives offset 30 and length 10.
    std::size_t i = declaration.find('=', key);
    if (i == std::string_view::npos) return std::nullopt;
    ++i;
    while (i < declaration.size() && isXMLSpace(declaration[i])) ++i;
    // A value without quotes counts as no declaration, as does one whose quote is not closed
    // before the end.
    if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\'')) return std::nullopt;
    const std::size_t close = declaration.find(declaration[i], i + 1);
    if (close == std::string_view::npos) return std::nullopt;
    return Declared{start + i + 1, close - i - 1};
}

std::optional<std::string> declaredEncoding(const std::uint8_t* d, std::size_t n) {
    auto declared = encodingDeclaration(d, n);
    if (!declared) return std::nullopt;
    return std::string(trimmingXMLSpace(
        std::string_view(reinterpret_cast<const char*>(d) + declared->offset, declared->length)));
}

// This and the label tests below compare with lowercase names, so labels must be lowercased first,
// as decode() does.
bool isUTF8Label(const std::string& label) {
    return label == "utf-8" || label == "utf8" || label == "unicode-1-1-utf-8";
}
bool isWideLabel(const std::string& label) {
    return label.rfind("utf-16", 0) == 0 || label.rfind("utf-32", 0) == 0 || label.rfind("ucs-", 0) == 0 ||
           label == "unicode" || label == "iso-10646-ucs-2";
}

// The converter's name for a label: the Latin-1 labels as windows-1252.
std::string converterName(const std::string& label) {
    // windows-1252 agrees with Latin-1 except in 0x80 to 0x9F, where it has printable characters
    // for most bytes: 0x93 becomes a curly quote instead of a control character.
    if (label == "iso-8859-1" || label == "iso8859-1" || label == "latin1" || label == "l1" ||
        label == "us-ascii" || label == "ascii" || label == "iso_8859-1" || label == "cp819")
        return "windows-1252";
    return label;
}

// Every undecodable sequence becomes one U+FFFD.
void substituteReplacementCharacter(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                                    UConverterCallbackReason reason, UErrorCode* status) {
    // Larger reasons are reset, close and clone notices, not bad bytes, and must write nothing.
    if (reason > UCNV_IRREGULAR) return;
    static const UChar kReplacement[] = {0xFFFD};
    *status = U_ZERO_ERROR;
    ucnv_cbToUWriteUChars(args, kReplacement, 1, 0, status);
}

struct ConverterRelease {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};

// The bytes in the named encoding as UTF-8; absent when ICU knows no such encoding.
std::optional<std::string> converted(const std::uint8_t* d, std::size_t n, const std::string& name) {
    // Input above this limit gives the same absent result as an unknown encoding; ICU takes its
    // lengths as int32_t.
    if (n > static_cast<std::size_t>(INT32_MAX / 2)) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterRelease> converter(ucnv_open(name.c_str(), &status));
    if (U_FAILURE(status) || !converter) return std::nullopt;
    ucnv_setToUCallBack(converter.get(), substituteReplacementCharacter, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status)) return std::nullopt;

    // A first guess of one UTF-16 unit per byte plus some room; the loop below enlarges it if
    // needed.
    std::u16string wide(n + 16, u'\0');
    const char* source = reinterpret_cast<const char*>(d);
    const char* sourceEnd = source + n;
    UChar* target = reinterpret_cast<UChar*>(wide.data());
    // ICU moves both source and target forward, so after an overflow the next round goes on where
    // the last one stopped. The status is cleared each time because ICU calls do nothing when
    // handed a failure.
    for (;;) {
        status = U_ZERO_ERROR;
        UChar* targetEnd = reinterpret_cast<UChar*>(wide.data()) + wide.size();
        // The flush argument is true because all input is present; a sequence cut off at the end
        // is then reported as bad instead of being held back for more bytes.
        ucnv_toUnicode(converter.get(), &target, targetEnd, &source, sourceEnd, nullptr, true, &status);
        if (status != U_BUFFER_OVERFLOW_ERROR) break;
        const std::size_t written = static_cast<std::size_t>(target - reinterpret_cast<UChar*>(wide.data()));
        wide.resize(wide.size() * 2);
        // Resizing may move the buffer, so the target is rebuilt from the count of units written.
        target = reinterpret_cast<UChar*>(wide.data()) + written;
    }
    if (U_FAILURE(status)) return std::nullopt;
    const auto length = static_cast<int32_t>(target - reinterpret_cast<UChar*>(wide.data()));

    // One UTF-16 unit needs at most three UTF-8 bytes; a surrogate pair needs four for its two
    // units.
    std::string out(static_cast<std::size_t>(length) * 3, '\0');
    int32_t outLength = 0;
    status = U_ZERO_ERROR;
    // Unpaired surrogates become U+FFFD too, so they do not make the conversion fail.
    u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &outLength,
                       reinterpret_cast<const UChar*>(wide.data()), length, 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) return std::nullopt;
    out.resize(static_cast<std::size_t>(outLength));
    // A mark that the encoding itself wrote (UTF-16 and UTF-32 behind their mark) is not text.
    if (out.rfind("\xEF\xBB\xBF", 0) == 0) out.erase(0, 3);
    return out;
}

// The text after the mark read as UTF-8: left in place when it is valid, else converted.
DocumentDecoder::Decoded readAsUTF8(const std::uint8_t* data, std::size_t size, std::size_t markLength) {
    const std::uint8_t* body = data + markLength;
    const std::size_t bodySize = size - markLength;
    // No text in the result means that the caller's own bytes are to be used, starting after the
    // mark.
    if (foundation::isValidUTF8(std::string_view(reinterpret_cast<const char*>(body), bodySize)))
        return DocumentDecoder::Decoded{std::nullopt, markLength};
    // Here the conversion runs from UTF-8 to UTF-8, to replace the invalid sequences with U+FFFD.
    // The mark has already been cut off, hence length 0.
    return DocumentDecoder::Decoded{converted(body, bodySize, "UTF-8"), 0};
}

DocumentDecoder::Decoded asUTF8(const std::uint8_t* data, std::size_t size, const std::string& label,
                                std::size_t markLength) {
    if (isUTF8Label(label)) return readAsUTF8(data, size, markLength);
    // The wide converters read their own mark.
    const std::size_t skipped = isWideLabel(label) ? 0 : markLength;
    if (auto text = converted(data + skipped, size - skipped, converterName(label)))
        return DocumentDecoder::Decoded{std::move(text), 0};
    // An encoding nobody knows: read as UTF-8, which most such documents are.
    return readAsUTF8(data, size, markLength);
}

}  // namespace

// Walks the parameters after the first semicolon: text/xml; Charset="UTF-8" gives UTF-8, with the
// case of the value kept. An empty charset is passed over and the search goes on with the next
// parameter.
std::optional<std::string> DocumentDecoder::charsetOf(std::string_view contentType) {
    std::size_t semicolon = contentType.find(';');
    while (semicolon != std::string_view::npos) {
        std::string_view parameter = contentType.substr(semicolon + 1);
        const std::size_t next = parameter.find(';');
        if (next != std::string_view::npos) parameter = parameter.substr(0, next);
        const std::size_t equals = parameter.find('=');
        if (equals != std::string_view::npos &&
            asciiLowercase(trimmingXMLSpace(parameter.substr(0, equals))) == "charset") {
            std::string_view value = unquoted(parameter.substr(equals + 1));
            if (!value.empty()) return std::string(value);
        }
        semicolon = contentType.find(';', semicolon + 1);
    }
    return std::nullopt;
}

DocumentDecoder::Decoded DocumentDecoder::decode(const std::uint8_t* data, std::size_t size,
                                                 std::string_view contentType) {
    std::string label;
    std::size_t markLength = 0;
    // The order is one of precedence: a mark overrules the content type, which overrules what the
    // document says of itself. Only a mark sets markLength; the other cases leave it at 0.
    if (auto mark = byteOrderMark(data, size)) {
        label = asciiLowercase(mark->encoding);
        markLength = mark->length;
    } else if (auto charset = charsetOf(contentType)) {
        label = asciiLowercase(*charset);
    } else if (const char* wide = unmarkedUTF16(data, size)) {
        label = asciiLowercase(wide);
    } else if (auto declared = declaredEncoding(data, size)) {
        label = asciiLowercase(*declared);
        // A declaration read as ASCII cannot be telling the truth about UTF-16 or UTF-32.
        if (isWideLabel(label)) label = "utf-8";
    } else {
        label = "utf-8";
    }

    Decoded decoded = asUTF8(data, size, label, markLength);
    // The parser would follow the declaration once more: it is made to say what the text now is.
    const auto* text = decoded.text ? reinterpret_cast<const std::uint8_t*>(decoded.text->data())
                                    : data + decoded.markLength;
    const std::size_t textSize = decoded.text ? decoded.text->size() : size - decoded.markLength;
    // Offsets count from the text after any mark, so they stay valid for the copy made below. A
    // declaration that already names UTF-8 is left alone, which spares a valid UTF-8 document the
    // copy.
    if (auto declared = encodingDeclaration(text, textSize)) {
        const std::string name(reinterpret_cast<const char*>(text) + declared->offset, declared->length);
        if (!isUTF8Label(asciiLowercase(trimmingXMLSpace(name)))) {
            if (!decoded.text)
                decoded = Decoded{std::string(reinterpret_cast<const char*>(text), textSize), 0};
            // The lengths may differ: the ten bytes of ISO-8859-1 shrink to five, and the text
            // behind them moves up.
            decoded.text->replace(declared->offset, declared->length, "UTF-8");
        }
    }
    return decoded;
}

}  // namespace feedkit
