#include "feedkit/FeedXMLReader.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "feedkit/DocumentDecoder.h"
#include "feedkit/FeedDate.h"
#include "feedkit/ReferenceRewriter.h"
#include "foundation/ASCII.h"
#include "foundation/Base64.h"
#include "foundation/XMLLibrary.h"

namespace feedkit {

namespace {

constexpr std::string_view kAtom03Namespace = "http://purl.org/atom/ns#";
constexpr std::string_view kXHTMLNamespace = "http://www.w3.org/1999/xhtml";
constexpr std::string_view kDublinCoreNamespace = "http://purl.org/dc/elements/1.1/";

std::string_view view(const xmlChar* text) {
    return text == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char*>(text));
}

std::string_view localName(xmlNodePtr node) {
    return view(node->name);
}
std::string_view namespaceOf(xmlNodePtr node) {
    return node->ns == nullptr ? std::string_view() : view(node->ns->href);
}

std::optional<std::string> trimmed(std::optional<std::string> text) {
    if (!text) return text;
    return std::string(foundation::trimmingXMLSpace(*text));
}

std::optional<std::string> attribute(xmlNodePtr element, const char* name) {
    for (xmlAttrPtr a = element->properties; a != nullptr; a = a->next) {
        if (view(a->name) != name || a->ns != nullptr) continue;
        std::string text;
        for (xmlNodePtr c = a->children; c != nullptr; c = c->next)
            if (c->type == XML_TEXT_NODE) text += view(c->content);
        return text;
    }
    return std::nullopt;
}

template <class Visit>
void forEachChildElement(xmlNodePtr parent, Visit visit) {
    for (xmlNodePtr child = parent->children; child != nullptr; child = child->next)
        if (child->type == XML_ELEMENT_NODE) visit(child);
}

void appendText(xmlNodePtr parent, std::optional<std::string>& text) {
    for (xmlNodePtr child = parent->children; child != nullptr; child = child->next) {
        if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
            if (!text) text.emplace();
            *text += view(child->content);
        } else if (child->type == XML_ELEMENT_NODE) {
            appendText(child, text);
        }
    }
}

// The character data inside an element, at any depth; absent when it holds none.
std::optional<std::string> textOf(xmlNodePtr element) {
    std::optional<std::string> text;
    appendText(element, text);
    return text;
}

// The element's XHTML <div> when its first child element is one, else the element itself.
xmlNodePtr xhtmlContainer(xmlNodePtr element) {
    for (xmlNodePtr child = element->children; child != nullptr; child = child->next) {
        if (child->type != XML_ELEMENT_NODE) continue;
        if (localName(child) == "div" && namespaceOf(child) == kXHTMLNamespace) return child;
        break;
    }
    return element;
}

// The markup inside the element's XHTML <div> (or inside the element when there is no such div), as
// written; absent when there is none.
std::optional<std::string> innerMarkup(xmlNodePtr element) {
    xmlNodePtr container = xhtmlContainer(element);
    std::optional<std::string> markup;
    xmlBufferPtr buffer = xmlBufferCreate();
    if (buffer == nullptr) return markup;
    for (xmlNodePtr child = container->children; child != nullptr; child = child->next) {
        xmlBufferEmpty(buffer);
        if (xmlNodeDump(buffer, element->doc, child, 0, 0) < 0) continue;
        if (!markup) markup.emplace();
        *markup += view(xmlBufferContent(buffer));
    }
    xmlBufferFree(buffer);
    return markup;
}

std::optional<double> rssDate(std::optional<std::string> text) {
    if (!text) return std::nullopt;
    if (auto date = FeedDate::fromRFC822(*text)) return date;
    return FeedDate::fromRFC3339(*text);
}

std::optional<double> isoDate(std::optional<std::string> text) {
    if (!text) return std::nullopt;
    if (auto date = FeedDate::fromRFC3339(*text)) return date;
    return FeedDate::fromRFC822(*text);
}

// The first occurrence of an element wins; later repeats are skipped.
template <class T>
void keepFirst(std::optional<T>& field, bool& seen, const auto& read) {
    if (seen) return;
    seen = true;
    field = read();
}

// Which of a feed's elements are its own: those in the namespace of the feed's elements (none, or
// RSS 2.0 and RSS 1.0 written in a default namespace).
class Vocabulary {
public:
    explicit Vocabulary(xmlNodePtr home) : namespace_(namespaceOf(home)) {}
    bool owns(xmlNodePtr element) const { return namespaceOf(element) == namespace_; }

private:
    std::string_view namespace_;
};

// RSS 0.9x and 2.0: <rss> holding one <channel> that holds its <item>s.
// RSS 0.90 and 1.0: <rdf:RDF> holding a <channel> with the <item>s beside it, dates as <dc:date>.
class RSSReader {
public:
    // `items` are the channel's items read (and taken out of the tree) while it was parsed.
    static RSSFeed readRSS(xmlNodePtr root, std::vector<RSSFeed::Item> items) {
        RSSFeed feed;
        feed.items = std::move(items);
        const Vocabulary own(root);
        xmlNodePtr channel = firstChild(root, "channel", own);
        if (channel != nullptr) readChannel(channel, own, false, feed);
        return feed;
    }

    // Whether `element`, complete, is an item of the channel readRSS reads.
    static bool isChannelItem(xmlNodePtr root, xmlNodePtr element) {
        const Vocabulary own(root);
        xmlNodePtr parent = element->parent;
        return localName(element) == "item" && own.owns(element) && parent->parent == root &&
               firstChild(root, "channel", own) == parent;
    }
    static RSSFeed::Item readChannelItem(xmlNodePtr root, xmlNodePtr element) {
        return readItem(element, Vocabulary(root), false);
    }

    // Absent for RDF that holds no channel: other RDF documents are no feeds.
    static std::optional<RSSFeed> readRDF(xmlNodePtr root) {
        RSSFeed feed;
        xmlNodePtr channel = nullptr;
        forEachChildElement(root, [&](xmlNodePtr child) {
            if (channel == nullptr && localName(child) == "channel") channel = child;
        });
        if (channel == nullptr) return std::nullopt;
        const Vocabulary own(channel);
        readChannel(channel, own, true, feed);
        forEachChildElement(root, [&](xmlNodePtr child) {
            if (own.owns(child) && localName(child) == "item")
                feed.items.push_back(readItem(child, own, true));
        });
        return feed;
    }

private:
    static xmlNodePtr firstChild(xmlNodePtr parent, std::string_view name, const Vocabulary& own) {
        for (xmlNodePtr child = parent->children; child != nullptr; child = child->next)
            if (child->type == XML_ELEMENT_NODE && own.owns(child) && localName(child) == name) return child;
        return nullptr;
    }

    static bool isDublinCoreDate(xmlNodePtr element) {
        return localName(element) == "date" && namespaceOf(element) == kDublinCoreNamespace;
    }

    // The elements a channel and an item share: title, link, description and the date.
    struct Fields {
        std::optional<std::string>& title;
        std::optional<std::string>& description;
        std::optional<std::string>& link;
        std::optional<double>& date;
    };

    static void readFields(xmlNodePtr parent, const Vocabulary& own, bool rdf, Fields fields,
                           const auto& onOther) {
        bool title = false, description = false, link = false, date = false;
        forEachChildElement(parent, [&](xmlNodePtr child) {
            if (rdf && isDublinCoreDate(child)) {
                keepFirst(fields.date, date, [&] { return isoDate(trimmed(textOf(child))); });
                return;
            }
            if (!own.owns(child)) return;
            std::string_view name = localName(child);
            if (name == "title") {
                keepFirst(fields.title, title, [&] { return trimmed(textOf(child)); });
            } else if (name == "description") {
                keepFirst(fields.description, description, [&] { return textOf(child); });
            } else if (name == "link") {
                keepFirst(fields.link, link, [&] { return trimmed(textOf(child)); });
            } else if (name == "pubDate" && !rdf) {
                keepFirst(fields.date, date, [&] { return rssDate(trimmed(textOf(child))); });
            } else {
                onOther(child, name);
            }
        });
    }

    static void readChannel(xmlNodePtr channel, const Vocabulary& own, bool rdf, RSSFeed& feed) {
        readFields(channel, own, rdf, Fields{feed.title, feed.description, feed.link, feed.pubDate},
                   [&](xmlNodePtr child, std::string_view name) {
                       if (name == "item" && !rdf) feed.items.push_back(readItem(child, own, false));
                   });
    }

    static RSSFeed::Item readItem(xmlNodePtr element, const Vocabulary& own, bool rdf) {
        RSSFeed::Item item;
        readFields(element, own, rdf, Fields{item.title, item.description, item.link, item.pubDate},
                   [](xmlNodePtr, std::string_view) {});
        return item;
    }
};

// Atom 1.0 (RFC 4287), also written without its namespace, and Atom 0.3 by its own names.
class AtomReader {
public:
    // `entries` are the feed's entries read (and taken out of the tree) while it was parsed.
    static AtomFeed read(xmlNodePtr root, std::vector<AtomFeed::Entry> entries) {
        AtomReader reader(root);
        AtomFeed feed;
        feed.entries = std::move(entries);
        reader.readFeed(root, feed);
        return feed;
    }

    // Whether `element`, complete, is an entry that read() reads.
    static bool isFeedEntry(xmlNodePtr root, xmlNodePtr element) {
        return element->parent == root && localName(element) == "entry" && Vocabulary(root).owns(element);
    }
    static AtomFeed::Entry readFeedEntry(xmlNodePtr root, xmlNodePtr element) {
        return AtomReader(root).readEntry(element);
    }

private:
    explicit AtomReader(xmlNodePtr root)
        : own_(root), legacy_(namespaceOf(root) == kAtom03Namespace || attribute(root, "version") == "0.3") {}

    void readFeed(xmlNodePtr root, AtomFeed& feed) const {
        bool title = false, subtitle = false, updated = false;
        forEachChildElement(root, [&](xmlNodePtr child) {
            if (!own_.owns(child)) return;
            std::string_view name = localName(child);
            if (name == "entry") {
                feed.entries.push_back(readEntry(child));
            } else if (name == "title") {
                keepFirst(feed.title, title, [&] { return trimmed(text(child)); });
            } else if (name == "subtitle" || (legacy_ && name == "tagline")) {
                keepFirst(feed.subtitle, subtitle, [&] { return text(child); });
            } else if (name == "link") {
                feed.links.push_back(AtomFeed::Link{attribute(child, "href")});
            } else if (name == (legacy_ ? "modified" : "updated")) {
                keepFirst(feed.updated, updated, [&] { return isoDate(trimmed(textOf(child))); });
            }
        });
    }

    AtomFeed::Entry readEntry(xmlNodePtr element) const {
        AtomFeed::Entry entry;
        std::optional<std::string> summary;
        std::optional<double> issued;
        bool title = false, content = false, updated = false, hasSummary = false, hasIssued = false;
        forEachChildElement(element, [&](xmlNodePtr child) {
            if (!own_.owns(child)) return;
            std::string_view name = localName(child);
            if (name == "title") {
                keepFirst(entry.title, title, [&] { return trimmed(text(child)); });
            } else if (name == "content") {
                keepFirst(entry.content, content, [&] { return markup(child); });
            } else if (name == "link") {
                entry.links.push_back(AtomFeed::Link{attribute(child, "href")});
            } else if (name == (legacy_ ? "modified" : "updated")) {
                keepFirst(entry.updated, updated, [&] { return isoDate(trimmed(textOf(child))); });
            } else if (legacy_ && name == "issued") {
                keepFirst(issued, hasIssued, [&] { return isoDate(trimmed(textOf(child))); });
            } else if (legacy_ && name == "summary") {
                keepFirst(summary, hasSummary, [&] { return markup(child); });
            }
        });
        // Atom 0.3 entries often carry only a summary, and only the date they were issued.
        if (legacy_ && !content) entry.content = summary;
        if (legacy_ && !updated) entry.updated = issued;
        return entry;
    }

    enum class Kind { Text, HTML, XHTML, Base64 };

    // How a text construct is written: Atom 1.0's type ("text", "html", "xhtml" or a media type), or
    // Atom 0.3's mode ("xml", "escaped", "base64") with a media type.
    Kind kindOf(xmlNodePtr element) const {
        const std::string type = attribute(element, "type").value_or("text");
        const bool xhtmlType = type == "xhtml" || type == "application/xhtml+xml";
        if (legacy_) {
            const std::string mode = attribute(element, "mode").value_or("xml");
            if (mode == "base64") return Kind::Base64;
            if (mode == "escaped") return Kind::HTML;
            return xhtmlType || (type == "text/html" && xmlFirstElementChild(element) != nullptr)
                       ? Kind::XHTML
                       : Kind::Text;
        }
        if (xhtmlType) return Kind::XHTML;
        return type == "html" || type == "text/html" ? Kind::HTML : Kind::Text;
    }

    static std::optional<std::string> decodedBase64(xmlNodePtr element) {
        auto encoded = textOf(element);
        if (!encoded) return std::nullopt;
        auto bytes = foundation::Base64::decodeIgnoringUnknownCharacters(*encoded);
        if (!bytes) return std::nullopt;
        return std::string(bytes->begin(), bytes->end());
    }

    // A text construct as text (XHTML gives the text it holds), or as something to read as HTML
    // (XHTML gives the markup it holds); text and escaped HTML as given either way.
    enum class As { Text, Markup };
    std::optional<std::string> construct(xmlNodePtr element, As as) const {
        switch (kindOf(element)) {
            case Kind::XHTML:
                return as == As::Text ? textOf(xhtmlContainer(element)) : innerMarkup(element);
            case Kind::Base64:
                return decodedBase64(element);
            case Kind::Text:
            case Kind::HTML:
                break;
        }
        return textOf(element);
    }
    std::optional<std::string> text(xmlNodePtr element) const { return construct(element, As::Text); }
    std::optional<std::string> markup(xmlNodePtr element) const { return construct(element, As::Markup); }

    Vocabulary own_;
    bool legacy_;
};

// What the parse noticed besides the tree.
class ItemStream;

struct ParseState {
    bool declaresEntities = false;
    bool hitLimit = false;  // libxml2 stopped at one of its bounds: what it read is no feed
    std::string firstError;
    ItemStream* stream = nullptr;
};

void noteError(void* context, xmlErrorPtr error) {
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    auto* state = static_cast<ParseState*>(parser->_private);
    if (error == nullptr || error->level < XML_ERR_ERROR) return;
    if (error->code == XML_ERR_INTERNAL_ERROR || error->code == XML_ERR_NO_MEMORY ||
        error->code == XML_ERR_ENTITY_LOOP)
        state->hitLimit = true;
    if (!state->firstError.empty()) return;
    std::string message = error->message != nullptr ? error->message : "unknown error";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    state->firstError = "line " + std::to_string(error->line) + ": " + message;
}

// A declared entity is the way to entity-expansion and external-entity tricks, and no feed needs
// one: the parse stops at the first declaration.
void refuseEntityDeclaration(void* context, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) {
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    static_cast<ParseState*>(parser->_private)->declaresEntities = true;
    xmlStopParser(parser);
}
void refuseUnparsedEntityDeclaration(void* context, const xmlChar*, const xmlChar*, const xmlChar*,
                                     const xmlChar*) {
    refuseEntityDeclaration(context, nullptr, 0, nullptr, nullptr, nullptr);
}

struct DocumentRelease {
    void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};
using Document = std::unique_ptr<xmlDoc, DocumentRelease>;

// The markers the rewriter left in place of CDATA sections and runs of character data, in document
// order (the tree is no deeper than libxml2's depth limit).
struct Markers {
    std::vector<xmlNodePtr> sections;
    std::vector<xmlNodePtr> texts;
};
void collectMarkers(xmlNodePtr first, Markers& markers) {
    static const std::string_view kSectionTarget = ReferenceRewriter::kCDATAMarker.substr(2);
    static const std::string_view kTextTarget = ReferenceRewriter::kTextMarker.substr(2);
    for (xmlNodePtr node = first; node != nullptr; node = node->next) {
        if (node->type == XML_PI_NODE && view(node->name) == kSectionTarget) {
            markers.sections.push_back(node);
        } else if (node->type == XML_PI_NODE && view(node->name) == kTextTarget) {
            markers.texts.push_back(node);
        } else if (node->type == XML_ELEMENT_NODE) {
            collectMarkers(node->children, markers);
        }
    }
}

// Whether a lifted run of character data stood outside the root element, where libxml2 would have
// found fault with it.
bool hasTextMarkerOutsideRoot(xmlDocPtr doc) {
    for (xmlNodePtr node = doc->children; node != nullptr; node = node->next)
        if (node->type == XML_PI_NODE && view(node->name) == ReferenceRewriter::kTextMarker.substr(2))
            return true;
    return false;
}

std::size_t markerIndex(xmlNodePtr marker) {
    return std::strtoul(reinterpret_cast<const char*>(marker->content), nullptr, 10);
}

// Puts what the rewriter lifted back in place of its markers: CDATA sections (an empty one leaves no
// node, as when libxml2 reads one) and runs of character data.
// Within the nodes from `first` on and below them; a run's text is let go once it is in the tree.
void restoreLifted(xmlDocPtr doc, xmlNodePtr first, ReferenceRewriter::Rewritten& lifted) {
    if (lifted.sections.empty() && lifted.texts.empty()) return;
    Markers markers;
    collectMarkers(first, markers);
    for (xmlNodePtr marker : markers.sections) {
        const std::size_t index = markerIndex(marker);
        if (index >= lifted.sections.size()) continue;
        const std::string_view text = lifted.sections[index];
        xmlNodePtr cdata = text.empty() ? nullptr
                                        : xmlNewCDataBlock(doc, reinterpret_cast<const xmlChar*>(text.data()),
                                                           static_cast<int>(text.size()));
        if (cdata != nullptr) {
            xmlReplaceNode(marker, cdata);
        } else {
            xmlUnlinkNode(marker);
        }
        xmlFreeNode(marker);
    }
    for (xmlNodePtr marker : markers.texts) {
        const std::size_t index = markerIndex(marker);
        if (index >= lifted.texts.size()) continue;
        std::string& text = lifted.texts[index];
        xmlNodePtr node = xmlNewDocTextLen(doc, reinterpret_cast<const xmlChar*>(text.data()),
                                           static_cast<int>(text.size()));
        std::string().swap(text);
        if (node != nullptr) {
            xmlReplaceNode(marker, node);
        } else {
            xmlUnlinkNode(marker);
        }
        xmlFreeNode(marker);
    }
}

// Reads each item of an RSS channel, or entry of an Atom feed, as soon as libxml2 has read its end
// tag, and frees it: the tree of a large feed never stands whole. The rest of the document is read
// from the tree once parsed, these first.
class ItemStream {
public:
    explicit ItemStream(ReferenceRewriter::Rewritten& lifted) : lifted_(lifted) {}

    // `element` is complete: its end tag has been read.
    void ended(xmlNodePtr element) {
        xmlNodePtr root = xmlDocGetRootElement(element->doc);
        if (root == nullptr || element == root || element->parent == nullptr ||
            element->parent->type != XML_ELEMENT_NODE)
            return;
        if (localName(root) == "rss") {
            if (!isNextInOrder(element, [root](xmlNodePtr e) { return RSSReader::isChannelItem(root, e); }))
                return;
            restoreLifted(element->doc, element->children, lifted_);
            items.push_back(RSSReader::readChannelItem(root, element));
        } else if (localName(root) == "feed") {
            if (!isNextInOrder(element, [root](xmlNodePtr e) { return AtomReader::isFeedEntry(root, e); }))
                return;
            restoreLifted(element->doc, element->children, lifted_);
            entries.push_back(AtomReader::readFeedEntry(root, element));
        } else {
            return;
        }
        // The element itself stays until the parse is over: libxml2 takes a text node before its
        // newest child for the one it is filling.
        xmlFreeNodeList(element->children);
        element->children = element->last = nullptr;
        read_.push_back(element);
    }

    // Takes the elements read out of the tree; once the parse is over.
    void removeRead() {
        for (xmlNodePtr element : read_) {
            xmlUnlinkNode(element);
            xmlFreeNode(element);
        }
        read_.clear();
    }

    std::vector<RSSFeed::Item> items;
    std::vector<AtomFeed::Entry> entries;

private:
    // Whether `element` is of the kind read and follows the last one read with none of its kind in
    // between. Recovering from a broken start tag, libxml2 closes an element without telling: one
    // left unread ends the stream, so that the tree holds every later one, in order.
    template <class IsOfKind>
    bool isNextInOrder(xmlNodePtr element, const IsOfKind& isOfKind) {
        if (isStopped_ || !isOfKind(element)) return false;
        xmlNodePtr from = read_.empty() ? element->parent->children : read_.back()->next;
        for (xmlNodePtr node = from; node != element; node = node->next) {
            if (node == nullptr || (node->type == XML_ELEMENT_NODE && isOfKind(node))) {
                isStopped_ = true;
                return false;
            }
        }
        return true;
    }

    ReferenceRewriter::Rewritten& lifted_;
    std::vector<xmlNodePtr> read_;
    bool isStopped_ = false;
};

void endElementAndStream(void* context, const xmlChar* localname, const xmlChar* prefix, const xmlChar* URI) {
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    xmlNodePtr element = parser->node;  // the element this end tag closes
    xmlSAX2EndElementNs(context, localname, prefix, URI);
    if (element != nullptr && element->type == XML_ELEMENT_NODE)
        static_cast<ParseState*>(parser->_private)->stream->ended(element);
}

// The tree libxml2 makes of the document, as far as it can recover it; none when it makes nothing.
Document parsed(std::string_view document, ParseState& state) {
    if (document.size() > static_cast<std::size_t>(INT_MAX)) {
        state.hitLimit = true;
        state.firstError = "the document is too large";
        return nullptr;
    }
    xmlParserCtxtPtr parser = xmlNewParserCtxt();
    if (parser == nullptr) return nullptr;
    parser->_private = &state;
    parser->sax->serror = noteError;
    parser->sax->entityDecl = refuseEntityDeclaration;
    parser->sax->unparsedEntityDecl = refuseUnparsedEntityDeclaration;
    if (state.stream != nullptr) parser->sax->endElementNs = endElementAndStream;
    // The text is UTF-8, and declared so where it is declared at all; libxml2 is told so only when its
    // first bytes would make it guess another encoding (naming one makes it read through a converter).
    const std::string_view head = document.substr(0, 4);
    const char* encoding =
        head.find('\0') != std::string_view::npos || head == "\x4C\x6F\xA7\x94" ? "UTF-8" : nullptr;
    // Recovering from well-formedness slips as far as libxml2 can; no XML_PARSE_NOENT (entities stay
    // references), no DTD loading, no network, no XML_PARSE_HUGE.
    Document doc(
        xmlCtxtReadMemory(parser, document.data(), static_cast<int>(document.size()), nullptr, encoding,
                          XML_PARSE_RECOVER | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    xmlFreeParserCtxt(parser);
    return doc;
}

// One parse of the document as a rewriting left it, its items read as they ended.
struct Reading {
    explicit Reading(ReferenceRewriter::Rewritten rewritten) : mended(std::move(rewritten)), stream(mended) {
        state.stream = &stream;
    }
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;

    // `original` is the document itself, read when the rewriting changed nothing.
    void parse(std::string_view original) {
        doc = parsed(mended.text ? std::string_view(*mended.text) : original, state);
        if (doc) stream.removeRead();
    }
    bool hasFault() const {
        return !doc || !state.firstError.empty() || state.hitLimit || state.declaresEntities;
    }

    ReferenceRewriter::Rewritten mended;
    ItemStream stream;
    ParseState state;
    Document doc;
};

ParserError malformed(const ParseState& state) {
    return ParserError(ParserError::Code::MalformedDocument,
                       state.firstError.empty() ? "the document is not well-formed XML" : state.firstError);
}

}  // namespace

FeedParser::Result FeedXMLReader::read(const std::uint8_t* data, std::size_t size,
                                       std::string_view contentType) {
    foundation::XMLLibrary::initialize();
    DocumentDecoder::Decoded decoded = DocumentDecoder::decode(data, size, contentType);
    const std::string_view text =
        decoded.text ? std::string_view(*decoded.text)
                     : std::string_view(reinterpret_cast<const char*>(data) + decoded.markLength,
                                        size - decoded.markLength);
    // Mended before parsing: an undeclared HTML name is an error to XML. Character data with
    // references is read beforehand too, unless the parse then finds a fault: read as before.
    auto reading = std::make_unique<Reading>(ReferenceRewriter::rewritten(
        text, ReferenceRewriter::Predefined::Keep, ReferenceRewriter::CharacterData::Lift));
    const bool lifted = !reading->mended.texts.empty();
    reading->parse(text);
    if (lifted && (reading->hasFault() || hasTextMarkerOutsideRoot(reading->doc.get()))) {
        reading = std::make_unique<Reading>(
            ReferenceRewriter::rewritten(text, ReferenceRewriter::Predefined::Keep));
        reading->parse(text);
    }
    // After its first error, libxml2's recovery drops every reference to a name, &amp; too: the
    // second reading has none left.
    const ParseState& first = reading->state;
    if (!first.firstError.empty() && !first.hitLimit && !first.declaresEntities) {
        auto numbered = std::make_unique<Reading>(
            ReferenceRewriter::rewritten(text, ReferenceRewriter::Predefined::AsNumbers));
        if (numbered->mended.text) {
            numbered->parse(text);
            if (numbered->doc) reading = std::move(numbered);
        }
    }
    const Document& doc = reading->doc;
    const ParseState& state = reading->state;
    if (doc) restoreLifted(doc.get(), doc->children, reading->mended);

    xmlNodePtr root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (state.declaresEntities)
        return ParserError(ParserError::Code::UnsafeDocument, "the document declares entities");
    if (!doc || state.hitLimit || (root == nullptr && !state.firstError.empty())) return malformed(state);
    if (root == nullptr)
        return ParserError(ParserError::Code::FeedNotFound, "the document has no root element");
    if (localName(root) == "rss") return RSSReader::readRSS(root, std::move(reading->stream.items));
    if (localName(root) == "feed") return AtomReader::read(root, std::move(reading->stream.entries));
    if (localName(root) == "RDF") {
        if (auto feed = RSSReader::readRDF(root)) return std::move(*feed);
        return ParserError(ParserError::Code::FeedNotFound, "the RDF document has no channel");
    }
    return ParserError(ParserError::Code::FeedNotFound,
                       "the root element <" + std::string(localName(root)) + "> is no RSS or Atom feed");
}

}  // namespace feedkit
