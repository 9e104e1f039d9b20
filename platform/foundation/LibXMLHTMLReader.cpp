#include "foundation/LibXMLHTMLReader.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

#include <climits>
#include <cstring>

#include "foundation/HTMLPlainTextWriter.h"
#include "foundation/XMLLibrary.h"

namespace foundation {

namespace {

LibXMLHTMLReader::Events& eventsOf(void* context) {
    auto* parser = static_cast<htmlParserCtxtPtr>(context);
    return *static_cast<LibXMLHTMLReader::Events*>(parser->_private);
}

void onStartElement(void* context, const xmlChar* name, const xmlChar**) {
    eventsOf(context).startElement(reinterpret_cast<const char*>(name));
}
void onEndElement(void* context, const xmlChar* name) {
    eventsOf(context).endElement(reinterpret_cast<const char*>(name));
}
void onCharacters(void* context, const xmlChar* chars, int length) {
    eventsOf(context).characters(std::string_view(reinterpret_cast<const char*>(chars), length));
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

// Hands the parser's events to the writer by the elements' roles.
class WriterEvents final : public LibXMLHTMLReader::Events {
public:
    void startElement(std::string_view name) override {
        writer_.startElement(HTMLPlainTextWriter::roleOf(name));
    }
    void endElement(std::string_view name) override { writer_.endElement(HTMLPlainTextWriter::roleOf(name)); }
    void characters(std::string_view chunk) override { writer_.characters(chunk); }
    std::string take() { return writer_.take(); }

private:
    HTMLPlainTextWriter writer_;
};

}  // namespace

bool LibXMLHTMLReader::read(std::string_view document, Events& events) {
    XMLLibrary::initialize();
    if (document.size() > static_cast<std::size_t>(INT_MAX)) return false;
    // One parser context per thread, reset for each document: a new one costs more than most
    // article texts take to read.
    thread_local ParserContext context;
    htmlParserCtxtPtr parser = context.get();
    if (parser == nullptr) return false;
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
    parser->_private = &events;
    // The text is already UTF-8: naming the encoding keeps a <meta charset> in it from re-reading it.
    htmlDocPtr unused =
        htmlCtxtReadMemory(parser, document.data(), static_cast<int>(document.size()), nullptr, "UTF-8",
                           HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING);
    parser->sax = defaultHandler;
    parser->_private = nullptr;
    if (unused != nullptr) xmlFreeDoc(unused);
    return true;
}

std::optional<std::string> LibXMLHTMLReader::plainTextOfBody(std::string_view body) {
    if (body.empty()) return std::string();
    // Text at the very start would otherwise sit in a paragraph the parser implies, and end in a line
    // break the document never asked for.
    std::string document;
    document.reserve(body.size() + 6);
    document.append("<body>").append(body);
    WriterEvents events;
    if (!read(document, events)) return std::nullopt;
    return events.take();
}

}  // namespace foundation
