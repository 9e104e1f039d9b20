#include "foundation/HTMLReader.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

#include <climits>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "foundation/NSStringEncoding.h"
#include "foundation/XMLLibrary.h"

namespace foundation {

namespace {

enum class ElementRole {
    Inline,
    Hidden,
    Block,
    LineBreak,
    ListItem,
    UnorderedList,
    OrderedList,
    Preformatted,
    Cell
};

ElementRole roleOf(std::string_view name) {
    // Never destroyed: a feed may still be read on a global queue while the process exits.
    static const auto* roles = [] {
        auto* map = new std::unordered_map<std::string_view, ElementRole>();
        for (const char* n : {"head", "script", "style", "title", "template", "noscript"})
            (*map)[n] = ElementRole::Hidden;
        for (const char* n :
             {"address",    "article", "aside",  "blockquote", "caption", "center", "dd",
              "details",    "dialog",  "dir",    "div",        "dl",      "dt",     "fieldset",
              "figcaption", "figure",  "footer", "form",       "h1",      "h2",     "h3",
              "h4",         "h5",      "h6",     "header",     "hgroup",  "hr",     "main",
              "menu",       "nav",     "p",      "section",    "summary", "table",  "tr"})
            (*map)[n] = ElementRole::Block;
        (*map)["br"] = ElementRole::LineBreak;
        (*map)["li"] = ElementRole::ListItem;
        (*map)["ul"] = ElementRole::UnorderedList;
        (*map)["ol"] = ElementRole::OrderedList;
        (*map)["pre"] = ElementRole::Preformatted;
        (*map)["td"] = ElementRole::Cell;
        (*map)["th"] = ElementRole::Cell;
        return map;
    }();
    auto it = roles->find(name);
    return it == roles->end() ? ElementRole::Inline : it->second;
}

bool isHTMLSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Collects the plain text of the parser's events, laid out as the platform's reader lays it out.
class PlainTextWriter {
public:
    void startElement(std::string_view name) {
        ElementRole role = roleOf(name);
        if (role == ElementRole::Hidden) ++hiddenDepth_;
        if (hiddenDepth_ > 0) return;
        switch (role) {
            case ElementRole::Block:
                endLine();
                break;
            case ElementRole::LineBreak:
                breakLine();
                break;
            case ElementRole::UnorderedList:
                endLine();
                lists_.push_back(0);
                break;
            case ElementRole::OrderedList:
                endLine();
                lists_.push_back(1);
                break;
            case ElementRole::ListItem:
                endLine();
                writeListMarker();
                break;
            case ElementRole::Preformatted:
                endLine();
                ++preformattedDepth_;
                break;
            case ElementRole::Cell:
                if (!atLineStart_) text_ += '\t';
                pendingSpace_ = false;
                break;
            case ElementRole::Inline:
            case ElementRole::Hidden:
                break;
        }
    }

    void endElement(std::string_view name) {
        ElementRole role = roleOf(name);
        if (role == ElementRole::Hidden) {
            if (hiddenDepth_ > 0) --hiddenDepth_;
            return;
        }
        if (hiddenDepth_ > 0) return;
        switch (role) {
            case ElementRole::UnorderedList:
            case ElementRole::OrderedList:
                if (!lists_.empty()) lists_.pop_back();
                endLine();
                break;
            case ElementRole::Preformatted:
                if (preformattedDepth_ > 0) --preformattedDepth_;
                endLine();
                break;
            case ElementRole::Block:
            case ElementRole::ListItem:
                endLine();
                break;
            default:
                break;
        }
    }

    void characters(std::string_view chunk) {
        if (hiddenDepth_ > 0 || chunk.empty()) return;
        if (preformattedDepth_ > 0) {
            text_ += chunk;
            atLineStart_ = text_.back() == '\n';
            pendingSpace_ = false;
            return;
        }
        // Runs of white space become one space, and none at the start of a line.
        std::size_t i = 0;
        while (i < chunk.size()) {
            if (isHTMLSpace(chunk[i])) {
                pendingSpace_ = true;
                ++i;
                continue;
            }
            std::size_t end = i;
            while (end < chunk.size() && !isHTMLSpace(chunk[end])) ++end;
            if (pendingSpace_ && !atLineStart_) text_ += ' ';
            pendingSpace_ = false;
            atLineStart_ = false;
            text_.append(chunk.data() + i, end - i);
            i = end;
        }
    }

    std::string take() { return std::move(text_); }

private:
    // A block boundary: ends the current line unless it is already empty.
    void endLine() {
        if (!atLineStart_) text_ += '\n';
        atLineStart_ = true;
        pendingSpace_ = false;
    }
    void breakLine() {
        text_ += '\n';
        atLineStart_ = true;
        pendingSpace_ = false;
    }
    void writeListMarker() {
        if (lists_.empty() || lists_.back() == 0) {
            text_ += "\t\u2022\t";
        } else {
            text_ += '\t' + std::to_string(lists_.back()++) + ".\t";
        }
        pendingSpace_ = false;
    }

    std::string text_;
    bool atLineStart_ = true;
    bool pendingSpace_ = false;
    int hiddenDepth_ = 0;
    int preformattedDepth_ = 0;
    std::vector<int> lists_;  // 0 for a bulleted list, else the next number
};

PlainTextWriter& writerOf(void* context) {
    auto* parser = static_cast<htmlParserCtxtPtr>(context);
    return *static_cast<PlainTextWriter*>(parser->_private);
}

void onStartElement(void* context, const xmlChar* name, const xmlChar**) {
    writerOf(context).startElement(reinterpret_cast<const char*>(name));
}
void onEndElement(void* context, const xmlChar* name) {
    writerOf(context).endElement(reinterpret_cast<const char*>(name));
}
void onCharacters(void* context, const xmlChar* chars, int length) {
    writerOf(context).characters(std::string_view(reinterpret_cast<const char*>(chars), length));
}
// The reader is quiet: what it cannot make sense of simply gives less text.
void onStructuredError(void*, xmlErrorPtr) {}

class ParserContext {
public:
    ParserContext() : parser_(htmlNewParserCtxt()) {}
    ~ParserContext() {
        if (parser_ != nullptr) htmlFreeParserCtxt(parser_);
    }
    ParserContext(const ParserContext&) = delete;
    ParserContext& operator=(const ParserContext&) = delete;
    htmlParserCtxtPtr get() const { return parser_; }

private:
    htmlParserCtxtPtr parser_;
};

// The document as UTF-8: by its byte-order mark, else read as UTF-8.
std::optional<std::string> decodeDocument(const std::uint8_t* data, std::size_t size) {
    if (size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF)))
        return stringWithData(data, size, NSUnicodeStringEncoding);
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
        data += 3;
        size -= 3;
    }
    return stringWithData(data, size, NSUTF8StringEncoding);
}

}  // namespace

std::optional<std::string> HTMLReader::plainText(const std::uint8_t* data, std::size_t size) {
    foundation::XMLLibrary::initialize();

    auto document = decodeDocument(data, size);
    if (!document) return std::nullopt;
    if (document->empty()) return std::string();
    // Text at the very start would otherwise sit in a paragraph the parser implies, and end in a line
    // break the document never asked for.
    document->insert(0, "<body>");
    if (document->size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;

    // One parser context per thread, reset for each document: a new one costs more than most
    // article texts take to read.
    thread_local ParserContext context;
    htmlParserCtxtPtr parser = context.get();
    if (parser == nullptr) return std::nullopt;
    htmlSAXHandler handler;
    std::memset(&handler, 0, sizeof handler);
    handler.initialized = XML_SAX2_MAGIC;
    handler.startElement = onStartElement;
    handler.endElement = onEndElement;
    handler.characters = onCharacters;
    handler.ignorableWhitespace = onCharacters;
    handler.cdataBlock = onCharacters;
    handler.serror = onStructuredError;
    // The parser owns its handler block and frees it with the context: swap ours in only for the run.
    htmlSAXHandlerPtr defaultHandler = parser->sax;
    parser->sax = &handler;
    PlainTextWriter writer;
    parser->_private = &writer;
    // The text is already UTF-8: naming the encoding keeps a <meta charset> in it from re-reading it.
    htmlDocPtr unused =
        htmlCtxtReadMemory(parser, document->data(), static_cast<int>(document->size()), nullptr, "UTF-8",
                           HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING);
    parser->sax = defaultHandler;
    parser->_private = nullptr;
    if (unused != nullptr) xmlFreeDoc(unused);
    return writer.take();
}

}  // namespace foundation
