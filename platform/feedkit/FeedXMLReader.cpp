#include "feedkit/FeedXMLReader.h"

#include <libxml/hash.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlreader.h>

#include <climits>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "feedkit/FeedDate.h"
#include "foundation/XMLLibrary.h"

namespace feedkit {

namespace {

constexpr std::string_view kAtomNamespace = "http://www.w3.org/2005/Atom";
constexpr std::string_view kXHTMLNamespace = "http://www.w3.org/1999/xhtml";

std::string_view view(const xmlChar* text) {
    return text == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char*>(text));
}

bool isXMLSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::optional<std::string> trimmed(std::optional<std::string> text) {
    if (!text) return text;
    std::size_t begin = 0, end = text->size();
    while (begin < end && isXMLSpace((*text)[begin])) ++begin;
    while (end > begin && isXMLSpace((*text)[end - 1])) --end;
    return text->substr(begin, end - begin);
}

// A forward walk over the document's nodes with libxml2's streaming reader.
class NodeStream {
public:
    NodeStream(const std::uint8_t* data, std::size_t size) {
        // No XML_PARSE_NOENT (entities stay references), no DTD loading, no network, no XML_PARSE_HUGE.
        reader_ = xmlReaderForMemory(reinterpret_cast<const char*>(data), static_cast<int>(size), nullptr,
                                     nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        if (reader_ != nullptr) xmlTextReaderSetStructuredErrorHandler(reader_, &NodeStream::noteError, this);
    }
    ~NodeStream() {
        if (reader_ != nullptr) xmlFreeTextReader(reader_);
    }
    NodeStream(const NodeStream&) = delete;
    NodeStream& operator=(const NodeStream&) = delete;

    // Moves to the next node; false at the end of the document or on an error.
    bool advance() {
        if (reader_ == nullptr || failed_) return false;
        if (holding_) {
            holding_ = false;
            return true;
        }
        int status = xmlTextReaderRead(reader_);
        if (status < 0) failed_ = true;
        return status == 1;
    }
    bool failed() const { return failed_ || reader_ == nullptr; }
    std::string error() const {
        if (reader_ == nullptr) return "the document cannot be read";
        return firstError_.empty() ? "the document is not well-formed XML" : firstError_;
    }

    int type() const { return xmlTextReaderNodeType(reader_); }
    int depth() const { return xmlTextReaderDepth(reader_); }
    bool isElement() const { return type() == XML_READER_TYPE_ELEMENT; }
    bool isElement(std::string_view localName, std::string_view namespaceURI) const {
        return isElement() && view(xmlTextReaderConstLocalName(reader_)) == localName &&
               view(xmlTextReaderConstNamespaceUri(reader_)) == namespaceURI;
    }
    std::string_view localName() const { return view(xmlTextReaderConstLocalName(reader_)); }
    std::string_view namespaceURI() const { return view(xmlTextReaderConstNamespaceUri(reader_)); }
    bool isEmptyElement() const { return xmlTextReaderIsEmptyElement(reader_) == 1; }

    std::optional<std::string> attribute(const char* name) const {
        xmlChar* value = xmlTextReaderGetAttribute(reader_, reinterpret_cast<const xmlChar*>(name));
        if (value == nullptr) return std::nullopt;
        std::string text(view(value));
        xmlFree(value);
        return text;
    }

    // The document declares entities of its own (the way to entity-expansion and external-entity
    // tricks; no feed needs them). Complete once the root element has been reached. (Reached through
    // the current node: xmlTextReaderCurrentDoc would make the reader keep every node it reads.)
    bool declaresEntities() const {
        xmlNodePtr node = xmlTextReaderCurrentNode(reader_);
        xmlDocPtr doc = node != nullptr ? node->doc : nullptr;
        if (doc == nullptr) return false;
        for (xmlDtdPtr dtd : {doc->intSubset, doc->extSubset}) {
            if (dtd == nullptr) continue;
            if ((dtd->entities != nullptr && xmlHashSize(static_cast<xmlHashTablePtr>(dtd->entities)) > 0) ||
                (dtd->pentities != nullptr && xmlHashSize(static_cast<xmlHashTablePtr>(dtd->pentities)) > 0))
                return true;
        }
        return false;
    }

    // Calls `visit` for each child element of the current element; `visit` may read into the child.
    // Leaves the stream on the current element's end.
    void forEachChild(const std::function<void()>& visit) {
        if (isEmptyElement()) return;
        const int parentDepth = depth();
        while (advance()) {
            if (type() == XML_READER_TYPE_END_ELEMENT && depth() == parentDepth) return;
            if (isElement() && depth() == parentDepth + 1) visit();
        }
    }

    // The character data inside the current element, at any depth (entity references contribute
    // nothing); absent when it holds none. Leaves the stream on the element's end.
    std::optional<std::string> elementText() {
        if (isEmptyElement()) return std::nullopt;
        const int elementDepth = depth();
        std::optional<std::string> text;
        while (advance()) {
            int t = type();
            if (t == XML_READER_TYPE_END_ELEMENT && depth() == elementDepth) break;
            if (t == XML_READER_TYPE_TEXT || t == XML_READER_TYPE_CDATA || t == XML_READER_TYPE_WHITESPACE ||
                t == XML_READER_TYPE_SIGNIFICANT_WHITESPACE) {
                if (!text) text.emplace();
                *text += view(xmlTextReaderConstValue(reader_));
            }
        }
        return text;
    }

    // The markup inside the current element's XHTML <div> (or inside the element when there is no
    // such div), as written; absent when there is none. Leaves the stream past the element.
    std::optional<std::string> innerMarkup() {
        if (isEmptyElement()) return std::nullopt;
        xmlNodePtr element = xmlTextReaderExpand(reader_);
        if (element == nullptr) {
            failed_ = true;
            return std::nullopt;
        }
        xmlNodePtr container = element;
        for (xmlNodePtr child = element->children; child != nullptr; child = child->next) {
            if (child->type == XML_ELEMENT_NODE) {
                if (view(child->name) == "div" && child->ns != nullptr &&
                    view(child->ns->href) == kXHTMLNamespace)
                    container = child;
                break;
            }
        }
        std::optional<std::string> markup;
        xmlBufferPtr buffer = xmlBufferCreate();
        for (xmlNodePtr child = container->children; child != nullptr; child = child->next) {
            xmlBufferEmpty(buffer);
            if (xmlNodeDump(buffer, element->doc, child, 0, 0) < 0) continue;
            if (!markup) markup.emplace();
            *markup += view(xmlBufferContent(buffer));
        }
        xmlBufferFree(buffer);
        skipSubtree();
        return markup;
    }

private:
    // Moves past the current element's subtree; the next advance() yields the node after it.
    void skipSubtree() {
        int status = xmlTextReaderNext(reader_);
        if (status < 0) failed_ = true;
        holding_ = status == 1;
    }

    static void noteError(void* context, xmlErrorPtr error) {
        auto* stream = static_cast<NodeStream*>(context);
        if (error == nullptr || error->level < XML_ERR_ERROR || !stream->firstError_.empty()) return;
        std::string message = error->message != nullptr ? error->message : "unknown error";
        while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
        stream->firstError_ = "line " + std::to_string(error->line) + ": " + message;
    }

    xmlTextReaderPtr reader_ = nullptr;
    bool failed_ = false;
    bool holding_ = false;
    std::string firstError_;
};

std::optional<double> rssDate(std::optional<std::string> text) {
    if (!text) return std::nullopt;
    if (auto date = FeedDate::fromRFC822(*text)) return date;
    return FeedDate::fromRFC3339(*text);
}

std::optional<double> atomDate(std::optional<std::string> text) {
    if (!text) return std::nullopt;
    if (auto date = FeedDate::fromRFC3339(*text)) return date;
    return FeedDate::fromRFC822(*text);
}

// The first occurrence of an element wins; later repeats are skipped.
void keepFirst(std::optional<std::string>& field, std::optional<std::string> value, bool& seen) {
    if (seen) return;
    seen = true;
    field = std::move(value);
}

class RSSReader {
public:
    explicit RSSReader(NodeStream& stream) : stream_(stream) {}

    RSSFeed read() {
        RSSFeed feed;
        bool sawChannel = false;
        stream_.forEachChild([&] {
            if (sawChannel || !stream_.isElement("channel", "")) return;
            sawChannel = true;
            readChannel(feed);
        });
        return feed;
    }

private:
    void readChannel(RSSFeed& feed) {
        bool title = false, description = false, link = false, date = false;
        stream_.forEachChild([&] {
            if (!stream_.namespaceURI().empty()) return;
            std::string_view name = stream_.localName();
            if (name == "item") {
                feed.items.push_back(readItem());
            } else if (name == "title") {
                keepFirst(feed.title, trimmed(stream_.elementText()), title);
            } else if (name == "description") {
                keepFirst(feed.description, stream_.elementText(), description);
            } else if (name == "link") {
                keepFirst(feed.link, trimmed(stream_.elementText()), link);
            } else if (name == "pubDate" && !date) {
                date = true;
                feed.pubDate = rssDate(trimmed(stream_.elementText()));
            }
        });
    }

    RSSFeed::Item readItem() {
        RSSFeed::Item item;
        bool title = false, description = false, link = false, date = false;
        stream_.forEachChild([&] {
            if (!stream_.namespaceURI().empty()) return;
            std::string_view name = stream_.localName();
            if (name == "title") {
                keepFirst(item.title, trimmed(stream_.elementText()), title);
            } else if (name == "description") {
                keepFirst(item.description, stream_.elementText(), description);
            } else if (name == "link") {
                keepFirst(item.link, trimmed(stream_.elementText()), link);
            } else if (name == "pubDate" && !date) {
                date = true;
                item.pubDate = rssDate(trimmed(stream_.elementText()));
            }
        });
        return item;
    }

    NodeStream& stream_;
};

class AtomReader {
public:
    explicit AtomReader(NodeStream& stream) : stream_(stream) {}

    AtomFeed read() {
        AtomFeed feed;
        bool title = false, subtitle = false, date = false;
        stream_.forEachChild([&] {
            if (stream_.namespaceURI() != kAtomNamespace) return;
            std::string_view name = stream_.localName();
            if (name == "entry") {
                feed.entries.push_back(readEntry());
            } else if (name == "title") {
                keepFirst(feed.title, trimmed(stream_.elementText()), title);
            } else if (name == "subtitle") {
                keepFirst(feed.subtitle, textConstruct(), subtitle);
            } else if (name == "link") {
                feed.links.push_back(readLink());
            } else if (name == "updated" && !date) {
                date = true;
                feed.updated = atomDate(trimmed(stream_.elementText()));
            }
        });
        return feed;
    }

private:
    AtomFeed::Entry readEntry() {
        AtomFeed::Entry entry;
        bool title = false, content = false, date = false;
        stream_.forEachChild([&] {
            if (stream_.namespaceURI() != kAtomNamespace) return;
            std::string_view name = stream_.localName();
            if (name == "title") {
                keepFirst(entry.title, trimmed(stream_.elementText()), title);
            } else if (name == "content") {
                keepFirst(entry.content, textConstruct(), content);
            } else if (name == "link") {
                entry.links.push_back(readLink());
            } else if (name == "updated" && !date) {
                date = true;
                entry.updated = atomDate(trimmed(stream_.elementText()));
            }
        });
        return entry;
    }

    AtomFeed::Link readLink() { return AtomFeed::Link{stream_.attribute("href")}; }

    // Text and escaped HTML as given; XHTML as the markup it holds, so it can still be read as HTML.
    std::optional<std::string> textConstruct() {
        if (stream_.attribute("type") == "xhtml") return stream_.innerMarkup();
        return stream_.elementText();
    }

    NodeStream& stream_;
};

ParserError malformed(const NodeStream& stream) {
    return ParserError(ParserError::Code::MalformedDocument, stream.error());
}

}  // namespace

FeedParser::Result FeedXMLReader::read(const std::uint8_t* data, std::size_t size) {
    foundation::XMLLibrary::initialize();
    if (size > static_cast<std::size_t>(INT_MAX))
        return ParserError(ParserError::Code::DocumentTooLarge, "the document is too large");

    NodeStream stream(data, size);
    bool atRoot = false;
    while (stream.advance()) {
        if (stream.type() == XML_READER_TYPE_DOCUMENT_TYPE && stream.declaresEntities()) break;
        if (stream.isElement()) {
            atRoot = true;
            break;
        }
    }
    if (stream.failed()) return malformed(stream);
    if (stream.declaresEntities())
        return ParserError(ParserError::Code::UnsafeDocument, "the document declares entities");
    if (!atRoot) return ParserError(ParserError::Code::FeedNotFound, "the document has no root element");

    FeedParser::Result result = ParserError(ParserError::Code::FeedNotFound, "");
    if (stream.isElement("rss", "")) {
        result = RSSReader(stream).read();
    } else if (stream.isElement("feed", kAtomNamespace)) {
        result = AtomReader(stream).read();
    } else {
        result =
            ParserError(ParserError::Code::FeedNotFound,
                        "the root element <" + std::string(stream.localName()) + "> is no RSS or Atom feed");
    }
    // A feed is only taken from a document that is well-formed to its end.
    while (stream.advance()) {
    }
    if (stream.failed()) return malformed(stream);
    return result;
}

}  // namespace feedkit
