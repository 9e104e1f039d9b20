#include <gtest/gtest.h>

#include <string>

#include "feedkit/FeedParser.h"
#include "servers/FeedServer.h"

using feedkit::AtomFeed;
using feedkit::FeedParser;
using feedkit::JSONFeed;
using feedkit::ParserError;
using feedkit::RSSFeed;
using orvex::test::FeedServer;

namespace {

template <class Kind>
Kind parsedAs(const std::string& document) {
    FeedParser::Result result = FeedParser::parse(document);
    if (auto* error = std::get_if<ParserError>(&result)) ADD_FAILURE() << error->description();
    EXPECT_TRUE(std::holds_alternative<Kind>(result));
    return std::holds_alternative<Kind>(result) ? std::get<Kind>(result) : Kind{};
}

ParserError::Code errorCode(const std::string& document) {
    FeedParser::Result result = FeedParser::parse(document);
    EXPECT_TRUE(std::holds_alternative<ParserError>(result)) << "parsed as a feed";
    return std::holds_alternative<ParserError>(result) ? std::get<ParserError>(result).code()
                                                       : ParserError::Code::FetchFailed;
}

TEST(FeedParser, ReadsAnRSSChannelAndItsItemsInFeedOrder) {
    RSSFeed feed = parsedAs<RSSFeed>(FeedServer::fixture("rss-newsroom.xml"));
    EXPECT_EQ(feed.title, "Harbor City Ledger - Top Stories");
    // The channel's <atom:link> is another element than RSS's <link>.
    EXPECT_EQ(feed.link, "https://news.example.invalid/");
    EXPECT_EQ(feed.description, "The latest from <b>Harbor City</b> & the valley");
    EXPECT_EQ(feed.pubDate, 770652000);
    ASSERT_EQ(feed.items.size(), 3u);

    EXPECT_EQ(feed.items[0].title, "Council approves new ferry terminal");
    EXPECT_EQ(feed.items[0].link, "https://news.example.invalid/2025/06/03/ferry-terminal");
    EXPECT_EQ(feed.items[0].description,
              "<p>The vote was <b>7&ndash;2</b> after a long evening.</p><p>Construction starts in "
              "<a href=\"https://news.example.invalid/map\">spring</a>.</p>");
    EXPECT_EQ(feed.items[0].pubDate, 770651100);

    EXPECT_EQ(feed.items[1].link, "https://news.example.invalid/2025/06/03/storm-watch");  // trimmed
    EXPECT_EQ(feed.items[1].description, "Winds up to 60 km/h & heavy rain \u2014 stay indoors.");
    EXPECT_EQ(feed.items[1].pubDate, 770650200);

    EXPECT_EQ(feed.items[2].title, "Markets & \"the long weekend\"");
    EXPECT_EQ(feed.items[2].pubDate, 770595033);
}

TEST(FeedParser, LeavesWhatAnRSSFeedDoesNotGiveAbsent) {
    RSSFeed feed = parsedAs<RSSFeed>(FeedServer::fixture("rss-bare.xml"));
    EXPECT_EQ(feed.title, std::nullopt);
    EXPECT_EQ(feed.description, std::nullopt);
    EXPECT_EQ(feed.pubDate, std::nullopt);
    ASSERT_EQ(feed.items.size(), 3u);
    EXPECT_EQ(feed.items[0].description, std::nullopt);
    EXPECT_EQ(feed.items[0].pubDate, std::nullopt);
    EXPECT_EQ(feed.items[1].link, std::nullopt);
    EXPECT_EQ(feed.items[1].pubDate, 0);
    EXPECT_EQ(feed.items[2].pubDate, -31622401);

    RSSFeed podcast = parsedAs<RSSFeed>(FeedServer::fixture("rss-podcast.xml"));
    EXPECT_EQ(podcast.pubDate, std::nullopt);
    ASSERT_EQ(podcast.items.size(), 2u);
    EXPECT_EQ(podcast.items[0].link, std::nullopt);  // an enclosure is not a link
    EXPECT_EQ(podcast.items[0].pubDate, 770299200);
    EXPECT_EQ(podcast.items[1].pubDate, 769690800);

    RSSFeed empty = parsedAs<RSSFeed>("<rss version=\"2.0\"/>");
    EXPECT_EQ(empty.title, std::nullopt);
    EXPECT_TRUE(empty.items.empty());
}

TEST(FeedParser, TakesTheFirstOfRepeatedElementsAndIgnoresForeignOnes) {
    RSSFeed feed = parsedAs<RSSFeed>(
        "<rss xmlns:dc='http://purl.org/dc/elements/1.1/'><channel>"
        "<dc:title>Not this</dc:title><title>First</title><title>Second</title>"
        "<item><title>One</title><media><title>Nested, not the item's</title></media></item>"
        "<pubDate>not a date</pubDate></channel><channel><title>Another channel</title></channel></rss>");
    EXPECT_EQ(feed.title, "First");
    EXPECT_EQ(feed.pubDate, std::nullopt);
    ASSERT_EQ(feed.items.size(), 1u);
    EXPECT_EQ(feed.items[0].title, "One");
}

TEST(FeedParser, ReadsAnAtomFeedWithTextHTMLAndXHTMLContent) {
    AtomFeed feed = parsedAs<AtomFeed>(FeedServer::fixture("atom-blog.xml"));
    EXPECT_EQ(feed.title, "Field Notes");
    EXPECT_EQ(feed.subtitle, "Essays on <em>sound</em> and space");
    EXPECT_DOUBLE_EQ(feed.updated.value_or(0), 770495402.25);
    ASSERT_EQ(feed.links.size(), 2u);
    EXPECT_EQ(feed.links[0].href, "https://notes.example.invalid/");
    ASSERT_EQ(feed.entries.size(), 3u);

    const AtomFeed::Entry& html = feed.entries[0];
    EXPECT_EQ(html.title, "Rooms that ring");
    EXPECT_EQ(html.content,
              "<p>Some rooms <strong>ring</strong> &amp; some rooms hum.</p><p>This one does both.</p>");
    ASSERT_EQ(html.links.size(), 2u);
    EXPECT_EQ(html.links[0].href, "https://notes.example.invalid/2025/06/rooms-that-ring");
    EXPECT_EQ(html.updated, 770488202);

    const AtomFeed::Entry& xhtml = feed.entries[1];
    EXPECT_EQ(xhtml.title, "Notes on <i>silence</i>");
    EXPECT_EQ(xhtml.content, "<p>Silence is <em>never</em> empty.</p><ul><li>Wind</li><li>Blood</li></ul>");
    EXPECT_EQ(feed.entries[2].content, "Less < more, sometimes.");
    EXPECT_EQ(feed.entries[2].title,
              "Plain text post");  // read after the XHTML entry: the walk stays in step
}

TEST(FeedParser, KeepsAtomLinksWithoutAnAddressAndLeavesMissingTextAbsent) {
    AtomFeed feed = parsedAs<AtomFeed>(FeedServer::fixture("atom-bare.xml"));
    EXPECT_EQ(feed.title, std::nullopt);
    EXPECT_EQ(feed.subtitle, std::nullopt);
    EXPECT_EQ(feed.updated, std::nullopt);
    EXPECT_TRUE(feed.links.empty());
    ASSERT_EQ(feed.entries.size(), 2u);
    ASSERT_EQ(feed.entries[0].links.size(), 2u);
    EXPECT_EQ(feed.entries[0].links[0].href, std::nullopt);
    EXPECT_EQ(feed.entries[0].links[1].href, "https://bare-atom.example.invalid/later");
    EXPECT_EQ(feed.entries[0].content, std::nullopt);
    ASSERT_EQ(feed.entries[1].links.size(), 1u);
    EXPECT_EQ(feed.entries[1].links[0].href, std::nullopt);
    EXPECT_EQ(feed.entries[1].content, std::nullopt);  // <content type="html"></content>
}

TEST(FeedParser, RecognisesAJSONFeedDocument) {
    JSONFeed feed = parsedAs<JSONFeed>(FeedServer::fixture("jsonfeed.json"));
    EXPECT_EQ(feed.version, "https://jsonfeed.org/version/1.1");
    EXPECT_EQ(feed.title, "Pocket Almanac");
    EXPECT_EQ(parsedAs<JSONFeed>(
                  "\xEF\xBB\xBF {\"items\":[{\"version\":1}],\"version\":\"https://jsonfeed.org/version/1\"}")
                  .version,
              "https://jsonfeed.org/version/1");
}

TEST(FeedParser, HonoursTheDocumentsDeclaredEncoding) {
    RSSFeed latin1 = parsedAs<RSSFeed>(
        "<?xml version=\"1.0\" "
        "encoding=\"ISO-8859-1\"?><rss><channel><title>Caf\xE9</title></channel></rss>");
    EXPECT_EQ(latin1.title, "Caf\u00e9");

    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("<rss><channel><title>UTF-16</title></channel></rss>")) {
        utf16 += c;
        utf16 += '\0';
    }
    EXPECT_EQ(parsedAs<RSSFeed>(utf16).title, "UTF-16");
}

TEST(FeedParser, RefusesDocumentsThatAreNoFeedOrNotWellFormed) {
    struct Case {
        const char* name;
        std::string document;
        ParserError::Code code;
    };
    const Case cases[] = {
        {"empty", "", ParserError::Code::FeedNotFound},
        {"white space", "  \n", ParserError::Code::MalformedDocument},
        {"sitemap", FeedServer::fixture("sitemap.xml"), ParserError::Code::FeedNotFound},
        {"RSS 1.0", "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'/>",
         ParserError::Code::FeedNotFound},
        {"Atom without its namespace", "<feed><title>x</title></feed>", ParserError::Code::FeedNotFound},
        {"rss in a namespace", "<rss xmlns='urn:other'/>", ParserError::Code::FeedNotFound},
        {"JSON that is no feed", "{\"version\": \"2\", \"items\": []}", ParserError::Code::FeedNotFound},
        {"JSON array", "[1, 2]", ParserError::Code::MalformedDocument},
        {"truncated RSS", FeedServer::fixture("malformed.xml"), ParserError::Code::MalformedDocument},
        {"garbage after the feed", "<rss><channel/></rss><rss/>", ParserError::Code::MalformedDocument},
        {"an HTML page", "<!DOCTYPE html><html><body><p>Hi<br></body></html>",
         ParserError::Code::MalformedDocument},
        {"undeclared entity", "<rss><channel><title>&nbsp;</title></channel></rss>",
         ParserError::Code::MalformedDocument},
        {"broken JSON", "{\"version\": ", ParserError::Code::MalformedDocument},
        {"external entities", FeedServer::fixture("external-entity.xml"), ParserError::Code::UnsafeDocument},
        {"internal entity",
         "<!DOCTYPE rss [<!ENTITY a \"aaaa\">]><rss><channel><title>&a;</title></channel></rss>",
         ParserError::Code::UnsafeDocument},
        {"JSON nested too deep", "{\"a\":" + std::string(100000, '['), ParserError::Code::UnsafeDocument},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorCode(c.document), c.code);
    }
}

TEST(FeedParser, RefusesEntityExpansionDeepNestingAndHugeDocumentsWithinBounds) {
    // Each must end in an error; libxml2's own limits (no XML_PARSE_HUGE) or ours stop them early.
    EXPECT_TRUE(
        std::holds_alternative<ParserError>(FeedParser::parse(FeedServer::fixture("billion-laughs.xml"))));

    std::string deep = "<rss><channel><title>";
    for (int i = 0; i < 100000; ++i) deep += "<b>";
    EXPECT_EQ(errorCode(deep), ParserError::Code::MalformedDocument);

    std::string hugeText =
        "<rss><channel><title>" + std::string(11'000'000, 'x') + "</title></channel></rss>";
    EXPECT_EQ(errorCode(hugeText), ParserError::Code::MalformedDocument);

    std::string tooLarge(FeedParser::kMaximumDocumentSize + 1, ' ');
    EXPECT_EQ(errorCode(tooLarge), ParserError::Code::DocumentTooLarge);
}

TEST(FeedParser, DescribesErrorsAsTheyArePrinted) {
    FeedParser::Result result = FeedParser::parse(FeedServer::fixture("malformed.xml"));
    ASSERT_TRUE(std::holds_alternative<ParserError>(result));
    EXPECT_EQ(
        std::get<ParserError>(result).description(),
        "malformedDocument(reason: \"line 7: Opening and ending tag mismatch: title line 6 and item\")");
    EXPECT_EQ(ParserError(ParserError::Code::FetchFailed, "say \"hi\"\n").description(),
              "fetchFailed(reason: \"say \\\"hi\\\"\\n\")");
}

}  // namespace
