/*
 * Tests FeedParser::parse, which turns a document, with its Content-Type if there is one, into an
 * RSSFeed, an AtomFeed, a JSONFeed or a ParserError. The tests reach the result through parsedAs,
 * which expects one kind, through errorCode, which expects an error, or through summaryOf, which
 * flattens a result so that tables of small documents can be compared. What a feed does not give
 * is expected as nullopt, not as empty text. Dates are seconds from the start of 2001 in UTC, and
 * may be negative or fractional.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "feedkit/FeedParser.h"
#include "servers/FeedServer.h"

using feedkit::AtomFeed;
using feedkit::FeedParser;
using feedkit::JSONFeed;
using feedkit::ParserError;
using feedkit::RSSFeed;
using orvex::test::FeedServer;

namespace {

// A wrong kind is recorded as a failure, with the parser's own reason if it gave an error, but the
// test goes on. The empty Kind returned then keeps std::get from throwing, so callers must assert
// a list's size before they index into it.
template <class Kind>
Kind parsedAs(const std::string& document) {
    FeedParser::Result result = FeedParser::parse(document);
    if (auto* error = std::get_if<ParserError>(&result)) ADD_FAILURE() << error->description();
    EXPECT_TRUE(std::holds_alternative<Kind>(result));
    return std::holds_alternative<Kind>(result) ? std::get<Kind>(result) : Kind{};
}

// If the document parses after all, the failure is recorded and FetchFailed comes back. No caller
// here expects that code, so it cannot pass for a match.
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
    // The text is still HTML: its tags and the ndash reference stay as they are for whoever
    // renders it.
    EXPECT_EQ(feed.items[0].description,
              "<p>The vote was <b>7&ndash;2</b> after a long evening.</p><p>Construction starts in "
              "<a href=\"https://news.example.invalid/map\">spring</a>.</p>");
    // 900 seconds less than the channel's date, so 13:45:00 UTC on the same day.
    EXPECT_EQ(feed.items[0].pubDate, 770651100);

    EXPECT_EQ(feed.items[1].link, "https://news.example.invalid/2025/06/03/storm-watch");  // trimmed
    EXPECT_EQ(feed.items[1].description, "Winds up to 60 km/h & heavy rain \u2014 stay indoors.");
    EXPECT_EQ(feed.items[1].pubDate, 770650200);

    EXPECT_EQ(feed.items[2].title, "Markets & \"the long weekend\"");
    // Falls on the day before, 2025-06-02 at 22:10:33 UTC.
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
    // Zero is a real date, the first second of 2001, and must not be confused with an absent one.
    EXPECT_EQ(feed.items[1].pubDate, 0);
    // The year 2000 had 366 days, or 31,622,400 seconds. One second more before 2001 is 1999-12-31
    // 23:59:59 UTC.
    EXPECT_EQ(feed.items[2].pubDate, -31622401);

    RSSFeed podcast = parsedAs<RSSFeed>(FeedServer::fixture("rss-podcast.xml"));
    EXPECT_EQ(podcast.pubDate, std::nullopt);
    ASSERT_EQ(podcast.items.size(), 2u);
    EXPECT_EQ(podcast.items[0].link, std::nullopt);  // an enclosure is not a link
    EXPECT_EQ(podcast.items[0].pubDate, 770299200);
    EXPECT_EQ(podcast.items[1].pubDate, 769690800);

    // A root without a channel is still a feed, just an empty one; it is not an error.
    RSSFeed empty = parsedAs<RSSFeed>("<rss version=\"2.0\"/>");
    EXPECT_EQ(empty.title, std::nullopt);
    EXPECT_TRUE(empty.items.empty());
}

TEST(FeedParser, TakesTheFirstOfRepeatedElementsAndIgnoresForeignOnes) {
    // Each trap sits where a careless search would find it. The dc:title comes first but is in
    // another namespace, "Second" repeats an element already read, the title inside media is not a
    // direct child of the item, and the second channel comes too late. An unreadable pubDate is
    // left absent and does not spoil the rest of the feed.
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
    // Fractions of a second are kept: this is 2025-06-01 18:30:02.25 UTC.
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
    // A link without an address still takes its place in the list, so the usable one stays second.
    EXPECT_EQ(feed.entries[0].links[0].href, std::nullopt);
    EXPECT_EQ(feed.entries[0].links[1].href, "https://bare-atom.example.invalid/later");
    EXPECT_EQ(feed.entries[0].content, std::nullopt);
    ASSERT_EQ(feed.entries[1].links.size(), 1u);
    EXPECT_EQ(feed.entries[1].links[0].href, std::nullopt);
    EXPECT_EQ(feed.entries[1].content, std::nullopt);  // <content type="html"></content>
}

// What a feed of either kind gives the information structure, flattened for a table of cases.
struct Summary {
    // Holds "rss", "atom" or "json", or else an error's description, so that a failed parse shows
    // its reason in the mismatch.
    std::string kind = {};
    std::optional<std::string> title = {}, description = {}, link = {};
    std::optional<double> date = {};
    std::size_t count = 0;
    std::optional<std::string> itemTitle = {}, itemText = {}, itemLink = {};
    std::optional<double> itemDate = {};
    // Compares every field. An expected row that stops early therefore still claims something: the
    // fields it leaves out keep their defaults and must be absent in the result.
    bool operator==(const Summary&) const = default;
};

// The quotes tell an empty string from an absent one, which prints as null. These overloads for
// standard types have to be declared ahead of the Summary printer, which finds them by ordinary
// lookup in this namespace.
std::ostream& operator<<(std::ostream& out, const std::optional<std::string>& text) {
    return out << (text ? "\"" + *text + "\"" : "null");
}
std::ostream& operator<<(std::ostream& out, const std::optional<double>& number) {
    return number ? out << *number : out << "null";
}
// Lets a failed comparison print both summaries in words instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Summary& s) {
    return out << s.kind << " title " << s.title << " description " << s.description << " link " << s.link
               << " date " << s.date << " count " << s.count << " | " << s.itemTitle << " " << s.itemText
               << " " << s.itemLink << " " << s.itemDate;
}

// Brings both XML kinds to the same fields and looks at the first item alone; the others show up
// only in the count. A JSON feed yields nothing but its kind.
Summary summaryOf(const FeedParser::Result& result) {
    Summary s;
    if (auto* rss = std::get_if<RSSFeed>(&result)) {
        // The braces fill the first six fields in the order they are declared, and the item fields
        // go back to absent.
        s = {"rss", rss->title, rss->description, rss->link, rss->pubDate, rss->items.size()};
        if (!rss->items.empty()) {
            const auto& item = rss->items.front();
            // Assigns the four fields pairwise, so both lists must keep the same order.
            std::tie(s.itemTitle, s.itemText, s.itemLink, s.itemDate) =
                std::tie(item.title, item.description, item.link, item.pubDate);
        }
    } else if (auto* atom = std::get_if<AtomFeed>(&result)) {
        // Takes the first link's address even when that is absent, and does not look further. A
        // feed without links and one whose first link has no address look the same in a summary.
        const auto first = [](const std::vector<AtomFeed::Link>& links) {
            return links.empty() ? std::nullopt : links.front().href;
        };
        // Atom's subtitle stands for the description and its updated time for the date, so one
        // table can hold both kinds.
        s = {"atom", atom->title, atom->subtitle, first(atom->links), atom->updated, atom->entries.size()};
        if (!atom->entries.empty()) {
            const auto& entry = atom->entries.front();
            s.itemTitle = entry.title;
            s.itemText = entry.content;
            s.itemLink = first(entry.links);
            s.itemDate = entry.updated;
        }
    } else if (auto* error = std::get_if<ParserError>(&result)) {
        s.kind = error->description();
    } else {
        s.kind = "json";
    }
    return s;
}

struct FeedCase {
    const char* name;
    std::string document;
    Summary expected;
};

// Goes on after a mismatch, so one run shows all the rows that fail, each under its name.
void expectSummaries(const std::vector<FeedCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(summaryOf(FeedParser::parse(c.document)), c.expected);
    }
}

// 8919 days and 14 hours after the start of 2001: 8919 * 86400 + 50400.
constexpr double kJune3 = 770652000;  // 2025-06-03 14:00:00 UTC

// The root's local name settles the kind, whatever its prefix or namespace: rss and RDF give an
// RSSFeed, feed gives an AtomFeed. The namespace then settles which children count. With a:feed
// bound to Atom, a:title is read and the title in urn:other is passed over.
TEST(FeedParser, ChoosesTheKindByTheRootsLocalName) {
    const std::string rdf =
        "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#' "
        "xmlns:dc='http://purl.org/dc/elements/1.1/'";
    // Expected values run kind, title, description, link, date, count, then the first item's
    // title, text, link and date. In RSS 0.90 and 1.0 the items stand beside the channel, not
    // inside it, and must still be found. The dc:date serves as the date there, and 16:00 at
    // +02:00 is the same moment as 14:00 UTC. In Atom 0.3 the tagline is the subtitle, and an
    // entry's modified time wins over issued, which serves when it stands alone. The tagline means
    // nothing outside the 0.3 namespace.
    expectSummaries({
        {"RSS 0.91",
         "<rss version='0.91'><channel><title>T</title><link>L</link><description>D</description>"
         "<item><title>I</title><link>IL</link><description>ID</description></item></channel></rss>",
         {"rss", "T", "D", "L", std::nullopt, 1, "I", "ID", "IL"}},
        {"RSS 2.0 in a default namespace",
         "<rss xmlns='http://backend.userland.com/rss2' version='2.0'><channel><title>T</title>"
         "<pubDate>Tue, 03 Jun 2025 14:00:00 "
         "GMT</pubDate><item><title>I</title></item><item/></channel></rss>",
         {"rss", "T", std::nullopt, std::nullopt, kJune3, 2, "I"}},
        {"RSS 1.0",
         "<rdf:RDF " + rdf +
             " xmlns='http://purl.org/rss/1.0/'><channel rdf:about='x'><title>T</title>"
             "<link>L</link><description>D</description><dc:date>2025-06-03T14:00:00Z</dc:date>"
             "<items><rdf:Seq><rdf:li rdf:resource='IL'/></rdf:Seq></items></channel>"
             "<item rdf:about='IL'><title>I</title><link>IL</link><description>ID</description>"
             "<dc:date>2025-06-03T16:00:00+02:00</dc:date></item><item><title>J</title></item></rdf:RDF>",
         {"rss", "T", "D", "L", kJune3, 2, "I", "ID", "IL", kJune3}},
        {"RSS 0.90",
         "<rdf:RDF " + rdf +
             " xmlns='http://my.netscape.com/rdf/simple/0.9/'><channel><title>T</title>"
             "<link>L</link></channel><item><title>I</title><link>IL</link></item></rdf:RDF>",
         {"rss", "T", std::nullopt, "L", std::nullopt, 1, "I", std::nullopt, "IL"}},
        {"Atom 1.0",
         "<feed xmlns='http://www.w3.org/2005/Atom'><title>T</title><subtitle>D</subtitle>"
         "<link href='L'/><updated>2025-06-03T14:00:00Z</updated><entry><title>I</title>"
         "<content type='html'>&lt;b&gt;C&lt;/b&gt;</content><link href='IL'/>"
         "<updated>2025-06-03T14:00:00Z</updated></entry></feed>",
         {"atom", "T", "D", "L", kJune3, 1, "I", "<b>C</b>", "IL", kJune3}},
        {"Atom without its namespace",
         "<feed><title>T</title><tagline>not 1.0</tagline><link href='L'/><entry><title>I</title>"
         "<content>C</content></entry></feed>",
         {"atom", "T", std::nullopt, "L", std::nullopt, 1, "I", "C"}},
        {"Atom 0.3",
         "<feed version='0.3' xmlns='http://purl.org/atom/ns#'><title mode='escaped'>T &amp;amp; U</title>"
         "<tagline>D</tagline><link rel='alternate' href='L'/><modified>2025-06-03T14:00:00Z</modified>"
         "<entry><title>I</title><link href='IL'/><issued>2025-06-03T14:00:00Z</issued>"
         "<content type='text/html' mode='escaped'>&lt;p&gt;C&lt;/p&gt;</content></entry></feed>",
         {"atom", "T &amp; U", "D", "L", kJune3, 1, "I", "<p>C</p>", "IL", kJune3}},
        {"Atom 0.3 base64 content and a summary",
         "<feed version='0.3' xmlns='http://purl.org/atom/ns#'><entry><title>I</title>"
         "<modified>2025-06-03T14:00:00Z</modified><issued>2020-01-01T00:00:00Z</issued>"
         "<content type='text/html' mode='base64'>PGI+Qzwv\nYj4=</content></entry>"
         "<entry><summary type='text/plain'>S</summary></entry></feed>",
         {"atom", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 2, "I", "<b>C</b>", std::nullopt,
          kJune3}},
        {"Atom 0.3 inline XHTML",
         "<feed version='0.3' xmlns='http://purl.org/atom/ns#'><tagline type='application/xhtml+xml'>"
         "<div xmlns='http://www.w3.org/1999/xhtml'>Sound <em>and</em> space</div></tagline><entry>"
         "<content type='application/xhtml+xml'><div xmlns='http://www.w3.org/1999/xhtml'><p>C</p></div>"
         "</content></entry></feed>",
         {"atom", std::nullopt, "Sound and space", std::nullopt, std::nullopt, 1, std::nullopt, "<p>C</p>"}},
        {"Atom in another namespace keeps to it",
         "<a:feed xmlns:a='http://www.w3.org/2005/Atom' xmlns='urn:other'><title>not ours</title>"
         "<a:title>T</a:title></a:feed>",
         {"atom", "T"}},
    });
}

TEST(FeedParser, ReadsAtomTextConstructsAsTheirTypeSays) {
    // In a title or subtitle, XHTML is reduced to its text, so an E followed by a sup element
    // holding 2 reads "E2", and the white space around the div is dropped. Text of type html loses
    // one level of escaping and keeps its tags. Content labelled text/html is treated as html in
    // Atom 1.0 as well.
    expectSummaries({
        {"xhtml title and subtitle give their text",
         "<feed xmlns='http://www.w3.org/2005/Atom'><title type='xhtml'> <div "
         "xmlns='http://www.w3.org/1999/xhtml'>Notes <b>on</b> &amp; off</div> </title><subtitle "
         "type='xhtml'><div xmlns='http://www.w3.org/1999/xhtml'>A <i>b</i></div></subtitle><entry><title "
         "type='xhtml'><div xmlns='http://www.w3.org/1999/xhtml'>E<sup>2</sup></div></title></entry></feed>",
         {"atom", "Notes on & off", "A b", std::nullopt, std::nullopt, 1, "E2"}},
        {"html and text as given",
         "<feed xmlns='http://www.w3.org/2005/Atom'><title type='html'>A &lt;i&gt;b&lt;/i&gt;</title>"
         "<subtitle type='text'>x &lt; y</subtitle><entry><content type='text/html'>&lt;p&gt;C</content>"
         "</entry></feed>",
         {"atom", "A <i>b</i>", "x < y", std::nullopt, std::nullopt, 1, std::nullopt, "<p>C"}},
    });
}

// The title goes in unescaped. Callers write XML source, and may put in raw bytes of another
// encoding or broken markup on purpose.
std::string rssTitled(const std::string& title) {
    return "<rss><channel><title>" + title + "</title></channel></rss>";
}

TEST(FeedParser, ReadsHTMLNamedReferencesThatTheFeedDoesNotDeclare) {
    // XML itself defines only amp, lt, gt, quot and apos; the other names come from HTML, and the
    // parser must know them without a declaration. They are case-sensitive, with AMP and LT being
    // names of their own. Inside a CDATA section or a comment nothing is a reference, and reading
    // has to resume correctly right after it.
    const struct {
        const char* written;
        const char* read;
    } cases[] = {
        {"Wait&hellip; a&nbsp;b &mdash; c", "Wait\u2026 a\u00a0b \u2014 c"},
        {"&eacute;t&eacute; &euro;5 &copy;&trade;", "\u00e9t\u00e9 \u20ac5 \u00a9\u2122"},
        {"&AMP;&LT;&quot;&apos;&gt;", "&<\"'>"},
        {"&NotNestedGreaterGreater;&fjlig;", "\u2aa2\u0338fj"},  // names of two characters
        {"&#8212;&#x2014;", "\u2014\u2014"},
        {"AT&T, &unknown; & &#; &", "AT&T, &unknown; & &#; &"},  // stray ampersands stay text
        {"<![CDATA[&hellip; &amp;]]> &lt;b&gt;", "&hellip; &amp; <b>"},
        {"<!-- &bogus; --> &laquo;quoted&raquo;", "\u00abquoted\u00bb"},
        {"1 < 2", "1 < 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(parsedAs<RSSFeed>(rssTitled(c.written)).title, c.read);
    }
    // Attributes follow the same rules: the ampersand before c starts no reference and stays,
    // while amp and hellip are read.
    AtomFeed atom = parsedAs<AtomFeed>(
        "<feed xmlns='http://www.w3.org/2005/Atom'><link href='/a?b=1&c=2&amp;d&hellip;'/></feed>");
    ASSERT_EQ(atom.links.size(), 1u);
    EXPECT_EQ(atom.links[0].href, "/a?b=1&c=2&d\u2026");
}

// Text with references is read ahead of libxml2 (an escaped tag costs it two references); what it
// reads must not change, at line ends, references XML refuses, stray markup and outside the root.
TEST(FeedParser, ReadsTextWithReferencesAsXMLReadsIt) {
    // Line ends in the source become a single line feed, whether written as CR LF or as CR, but a
    // carriage return written as a reference survives. 1114112 is 0x110000, one past the last code
    // point, so that reference gives nothing, and neither does number 0. A closing bracket inside
    // a quoted attribute does not end the tag. A processing instruction named orvex-text that
    // comes from the feed itself must add nothing to the title.
    const struct {
        const char* document;
        const char* title;
    } cases[] = {
        {"<rss><channel><title>a\r\nb\rc&#13;&#xD;d &amp;</title></channel></rss>", "a\nb\nc\r\rd &"},
        {"<rss><channel><title>&#x10FFFF;&#65; &lt;&#1114112;</title></channel></rss>", "\U0010FFFFA <"},
        {"<rss><channel><title>bad &#0; ref &amp;</title></channel></rss>", "bad  ref &"},
        {"<rss><channel><title>a ]]&gt; b ]]> c &amp;</title></channel></rss>", "a ]]>]> c &"},
        {"<rss><channel><title>1 &lt; 2 < 3 &amp; 4</title></channel></rss>", "1 < 2 < 3 & 4"},
        {"<rss><channel><title t='a&amp;b>c'>x&amp;y</title></channel></rss>", "x&y"},
        {"<rss><channel><title>T &amp; U</title></channel></rss> &amp; after", "T & U"},
        {"<!DOCTYPE rss [<!ELEMENT rss ANY>]><rss><channel><title>&amp; &nbsp;</title></channel></rss>", "&"},
        {"<rss><channel><title>a&amp;<?orvex-text 0?>b</title></channel></rss>", "a&b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        EXPECT_EQ(parsedAs<RSSFeed>(c.document).title, c.title);
    }

    // Left open on purpose; each row adds its content element and the closing tags.
    const std::string atom = "<feed xmlns='http://www.w3.org/2005/Atom'><entry>";
    // One level of escaping is undone and no more. In html content the doubly escaped ampersand
    // becomes a single reference, which is right for text that is still HTML. XHTML content is
    // written out as markup again, so lt and amp stay escaped, while eacute becomes the character
    // itself.
    const struct {
        std::string document;
        const char* content;
    } entries[] = {
        {atom +
             "<content type='html'>&lt;p&gt;x&amp;amp;y &amp;mdash; &lt;b title=\"&amp;quot;\"&gt;z&lt;/b&gt;"
             "</content></entry></feed>",
         "<p>x&amp;y &mdash; <b title=\"&quot;\">z</b>"},
        {atom + "<content type='xhtml'><div xmlns='http://www.w3.org/1999/xhtml'><p>x &lt; y &amp; "
                "&eacute;</p></div></content></entry></feed>",
         "<p>x &lt; y &amp; \u00e9</p>"},
    };
    for (const auto& e : entries) {
        SCOPED_TRACE(e.document);
        AtomFeed feed = parsedAs<AtomFeed>(e.document);
        ASSERT_EQ(feed.entries.size(), 1u);
        EXPECT_EQ(feed.entries[0].content, e.content);
    }
}

TEST(FeedParser, KeepsCDATASectionsAsWritten) {
    // Pieces inside and outside sections join in order: "a", the hyphen between, then the second
    // section with its reference unread. The orvex-cdata instruction between the elements belongs
    // to the feed and must not be taken for a section. A line break inside a section is kept.
    RSSFeed feed = parsedAs<RSSFeed>(
        "<rss><channel><title><![CDATA[]]></title><description><![CDATA[a]]>-<![CDATA[<b>&amp;</b>]]>"
        "</description><?orvex-cdata 0?><item><title><![CDATA[one\ntwo]]></title></item></channel></rss>");
    EXPECT_EQ(feed.title, std::nullopt);  // an empty section is no text
    EXPECT_EQ(feed.description, "a-<b>&amp;</b>");
    ASSERT_EQ(feed.items.size(), 1u);
    EXPECT_EQ(feed.items[0].title, "one\ntwo");

    AtomFeed atom = parsedAs<AtomFeed>(
        "<feed xmlns='http://www.w3.org/2005/Atom'><entry><content type='xhtml'><div "
        "xmlns='http://www.w3.org/1999/xhtml'><p><![CDATA[x < y]]></p></div></content></entry></feed>");
    ASSERT_EQ(atom.entries.size(), 1u);
    // XHTML content is returned as markup, so the section keeps its delimiters; without them the
    // bare less-than sign would break it.
    EXPECT_EQ(atom.entries[0].content, "<p><![CDATA[x < y]]></p>");

    // Errors still name the line they are on: the text after the section's line breaks.
    FeedParser::Result result = FeedParser::parse("<![CDATA[\n\n]]>\nNot a feed");
    ASSERT_TRUE(std::holds_alternative<ParserError>(result));
    EXPECT_EQ(std::get<ParserError>(result).description(),
              "malformedDocument(reason: \"line 4: Start tag expected, '<' not found\")");
}

TEST(FeedParser, RecoversFromWellFormednessSlips) {
    // The reference in the title is there to show that text after a slip is still read correctly,
    // not just that the item is found.
    const std::string item = "<item><title>One &amp; only</title><link>L</link></item>";
    // A slip costs as little as possible. The document cut off in its second title still counts
    // two items, a title closed by the wrong tag keeps its text, and what follows the root is
    // dropped, a second rss element included. The control character, which XML forbids, vanishes
    // from between "a" and the space. An element with an undeclared prefix does not disturb the
    // title after it.
    expectSummaries({
        {"cut off before its end tags",
         "<rss><channel><title>T</title>" + item + "<item><title>Tw",
         {"rss", "T", std::nullopt, std::nullopt, std::nullopt, 2, "One & only", std::nullopt, "L"}},
        {"a mismatched end tag, &amp; read after it",
         "<rss><channel><title>T</titel>" + item + "</channel></rss>",
         {"rss", "T", std::nullopt, std::nullopt, std::nullopt, 1, "One & only", std::nullopt, "L"}},
        {"a stray ampersand in a link",
         "<rss><channel><link>/?a=1&b=2</link>" + item + "</channel></rss>",
         {"rss", std::nullopt, std::nullopt, "/?a=1&b=2", std::nullopt, 1, "One & only", std::nullopt, "L"}},
        {"garbage after the root",
         "<rss><channel>" + item + "</channel></rss><rss/>junk",
         {"rss", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1, "One & only", std::nullopt, "L"}},
        {"white space before the XML declaration",
         "\n  <?xml version=\"1.0\"?>\n<rss><channel>" + item + "</channel></rss>",
         {"rss", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1, "One & only", std::nullopt, "L"}},
        {"an undeclared namespace prefix",
         "<rss><channel><item><dc:creator>me</dc:creator><title>One &amp; "
         "only</title></item></channel></rss>",
         {"rss", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1, "One & only"}},
        {"a control character",
         "<rss><channel><title>a\x0B b</title>" + item + "</channel></rss>",
         {"rss", "a b", std::nullopt, std::nullopt, std::nullopt, 1, "One & only", std::nullopt, "L"}},
        {"the truncated fixture",
         FeedServer::fixture("malformed.xml"),
         {"rss", "Cut off mid-way", std::nullopt, std::nullopt, std::nullopt, 1, "Unclosed item"}},
    });
}

// Items are read as their end tags come in; one whose broken start tag libxml2 closes without an end
// tag keeps its place all the same.
TEST(FeedParser, KeepsItemsInFeedOrderAroundABrokenStartTag) {
    // The middle item stays in the list without a title. B is not credited to it, and C must not
    // move up into its place.
    RSSFeed rss = std::get<RSSFeed>(FeedParser::parse(
        "<rss><channel><item><title>A</title></item><item<b>><title>B</title></item><item><title>C</title>"
        "</item></channel></rss>"));
    std::vector<std::optional<std::string>> titles;
    for (const auto& item : rss.items) titles.push_back(item.title);
    EXPECT_EQ(titles, (std::vector<std::optional<std::string>>{"A", std::nullopt, "C"}));

    // Here the broken tag comes first, so the untitled entry must lead the list although the sound
    // one is the one that ends properly.
    AtomFeed atom = std::get<AtomFeed>(FeedParser::parse(
        "<feed xmlns='http://www.w3.org/2005/Atom'><entry<b>><title>A</title></entry><entry><title>B</title>"
        "</entry></feed>"));
    titles.clear();
    for (const auto& entry : atom.entries) titles.push_back(entry.title);
    EXPECT_EQ(titles, (std::vector<std::optional<std::string>>{std::nullopt, "B"}));
}

TEST(FeedParser, RecognisesAJSONFeedDocument) {
    JSONFeed feed = parsedAs<JSONFeed>(FeedServer::fixture("jsonfeed.json"));
    EXPECT_EQ(feed.version, "https://jsonfeed.org/version/1.1");
    EXPECT_EQ(feed.title, "Pocket Almanac");
    // A byte order mark and a space may precede the brace. Only the version at the top level
    // counts: the one inside items comes first in the text and has to be passed over.
    EXPECT_EQ(parsedAs<JSONFeed>(
                  "\xEF\xBB\xBF {\"items\":[{\"version\":1}],\"version\":\"https://jsonfeed.org/version/1\"}")
                  .version,
              "https://jsonfeed.org/version/1");
}

// Writes the encoding's name and does not convert anything. The title must already be in the bytes
// that the test wants read, whether or not they agree with the declaration.
std::string declaring(const std::string& encoding, const std::string& title) {
    return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>" + rssTitled(title);
}

// Widens each character with a zero byte, after it for little-endian and before it for big-endian,
// so "A" becomes 41 00 or 00 41. That is right for ASCII alone. No byte order mark is written; the
// cases that want one put it in front.
std::string utf16(const std::string& ascii, bool bigEndian) {
    std::string out;
    for (char c : ascii) {
        out += bigEndian ? '\0' : c;
        out += bigEndian ? c : '\0';
    }
    return out;
}

// A byte order mark beats the HTTP charset, which beats the declaration; with none of them the
// document is UTF-8. The rows that set two sources against each other would give a different title
// if the order were changed.
TEST(FeedParser, ChoosesTheEncodingByMarkThenHTTPCharsetThenDeclaration) {
    // ISO-8859-1 is read as windows-1252, where 0x93 and 0x94 are curly quotes and not control
    // codes. A UTF-16 declaration that can be read as ASCII disproves itself and is ignored. In
    // broken UTF-8, FF and the lone C3 give one replacement character each, and the encoded
    // surrogate ED A0 80 gives three. That literal is split because a hex escape would otherwise
    // swallow the letter b or c after it.
    const struct {
        const char* name;
        std::string document;
        // Empty where the document is to be judged by its own bytes.
        const char* contentType;
        // In UTF-8, whatever encoding the document used.
        const char* title;
    } cases[] = {
        {"ISO-8859-1, read as windows-1252", declaring("ISO-8859-1", "Caf\xE9 \x93q\x94"), "",
         "Caf\u00e9 \u201cq\u201d"},
        {"windows-1252", declaring("windows-1252", "\x93q\x94 \x80"), "", "\u201cq\u201d \u20ac"},
        {"KOI8-R", declaring("KOI8-R", "\xF0\xD2\xC9\xD7\xC5\xD4"), "",
         "\u041f\u0440\u0438\u0432\u0435\u0442"},
        {"Shift_JIS", declaring("Shift_JIS", "\x93\xFA\x96{"), "", "\u65e5\u672c"},
        {"EUC-JP", declaring("EUC-JP", "\xC6\xFC\xCB\xDC"), "", "\u65e5\u672c"},
        {"Big5", declaring("Big5", "\xA4\xA4\xA4\xE5"), "", "\u4e2d\u6587"},
        {"GB18030", declaring("gb18030", "\xD6\xD0\xCE\xC4"), "", "\u4e2d\u6587"},
        {"UTF-8 behind its mark", "\xEF\xBB\xBF" + declaring("UTF-8", "Caf\xC3\xA9"), "", "Caf\u00e9"},
        {"UTF-16LE behind its mark", "\xFF\xFE" + utf16(rssTitled("UTF-16"), false), "", "UTF-16"},
        {"UTF-16BE behind its mark", "\xFE\xFF" + utf16(declaring("UTF-16", "BE"), true), "", "BE"},
        {"UTF-16LE without a mark", utf16(declaring("UTF-16", "LE"), false), "", "LE"},
        {"the HTTP charset over the declaration", declaring("UTF-8", "\x93q\x94"),
         "application/rss+xml; charset=\"windows-1252\"", "\u201cq\u201d"},
        {"the HTTP charset over no declaration", rssTitled("\xF0\xD2\xC9"), "text/xml;charset=koi8-r",
         "\u041f\u0440\u0438"},
        {"the mark over the HTTP charset", "\xEF\xBB\xBF" + rssTitled("Caf\xC3\xA9"),
         "text/xml; charset=windows-1252", "Caf\u00e9"},
        {"a declaration without its \"?\"",
         "<?xml version='1.0' encoding='windows-1252'>" + rssTitled("\x80"), "", "\u20ac"},
        {"a Content-Type without charset", declaring("windows-1252", "\x80"), "application/xml", "\u20ac"},
        {"no declaration: UTF-8", rssTitled("Caf\xC3\xA9"), "", "Caf\u00e9"},
        {"undecodable UTF-8 bytes replaced",
         rssTitled("a\xFF\xC3"
                   "b\xED\xA0\x80"
                   "c"),
         "", "a\uFFFD\uFFFDb\uFFFD\uFFFD\uFFFDc"},
        {"undecodable Shift_JIS bytes replaced", declaring("Shift_JIS", "\x93\xFA\xFF\x96{"), "",
         "\u65e5\uFFFD\u672c"},
        {"an unknown encoding read as UTF-8", declaring("x-no-such-encoding", "Caf\xC3\xA9"), "",
         "Caf\u00e9"},
        {"UTF-16 declared on ASCII bytes", declaring("UTF-16", "plain"), "", "plain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FeedParser::Result result = FeedParser::parse(c.document, c.contentType);
        // Ends the whole test at the first document that is not RSS, since the next line would
        // throw; the summary in the message gives the parser's reason.
        ASSERT_TRUE(std::holds_alternative<RSSFeed>(result)) << summaryOf(result);
        EXPECT_EQ(std::get<RSSFeed>(result).title, c.title);
    }
}

TEST(FeedParser, RefusesDocumentsThatAreNoFeedOrNotWellFormed) {
    struct Case {
        const char* name;
        // A std::string and not a char pointer, because the binary row contains zero bytes, which
        // its explicit length of 10 preserves.
        std::string document;
        ParserError::Code code;
    };
    // Markup that can be read but is no feed gives FeedNotFound, as does an empty document, while
    // white space alone is malformed. An entity declaration makes a document unsafe even when it
    // only redefines hellip, a name that is read without trouble when undeclared. The RDF row has
    // an item but no channel and no RSS namespace. The deeply nested JSON is also cut off, and the
    // depth must be what is reported.
    const Case cases[] = {
        {"empty", "", ParserError::Code::FeedNotFound},
        {"white space", "  \n", ParserError::Code::MalformedDocument},
        {"sitemap", FeedServer::fixture("sitemap.xml"), ParserError::Code::FeedNotFound},
        {"RDF that is no feed",
         "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><item><title>I</title></item>"
         "</rdf:RDF>",
         ParserError::Code::FeedNotFound},
        {"JSON that is no feed", "{\"version\": \"2\", \"items\": []}", ParserError::Code::FeedNotFound},
        {"JSON array", "[1, 2]", ParserError::Code::MalformedDocument},
        {"an HTML page", "<!DOCTYPE html><html><body><p>Hi<br></body></html>",
         ParserError::Code::FeedNotFound},
        {"no markup at all", "Not Found", ParserError::Code::MalformedDocument},
        {"a lone <", "<", ParserError::Code::MalformedDocument},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0", 10), ParserError::Code::MalformedDocument},
        {"an HTML name declared as an entity",
         "<!DOCTYPE rss [<!ENTITY hellip \"...\">]><rss><channel><title>&hellip;</title></channel></rss>",
         ParserError::Code::UnsafeDocument},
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

    // Missing end tags alone are recovered from, as other tests show, so the error here has to
    // come from the 100,000 levels of nesting.
    std::string deep = "<rss><channel><title>";
    for (int i = 0; i < 100000; ++i) deep += "<b>";
    EXPECT_EQ(errorCode(deep), ParserError::Code::MalformedDocument);

    // More than the ten million bytes that libxml2 allows a single text by default. The title must
    // come back at its full length, neither cut short nor refused.
    std::string hugeText =
        "<rss><channel><title>" + std::string(11'000'000, 'x') + "</title></channel></rss>";
    // A long text within the document bound is only long.
    EXPECT_EQ(parsedAs<RSSFeed>(hugeText).title->size(), 11'000'000u);

    // One byte over the bound. White space alone would be reported as malformed, so this code
    // shows that the size is checked before the content is looked at.
    std::string tooLarge(FeedParser::kMaximumDocumentSize + 1, ' ');
    EXPECT_EQ(errorCode(tooLarge), ParserError::Code::DocumentTooLarge);
}

TEST(FeedParser, DescribesErrorsAsTheyArePrinted) {
    FeedParser::Result result = FeedParser::parse("\n\nNot Found");
    ASSERT_TRUE(std::holds_alternative<ParserError>(result));
    EXPECT_EQ(std::get<ParserError>(result).description(),
              "malformedDocument(reason: \"line 3: Start tag expected, '<' not found\")");
    // Quotes and line breaks in a reason are escaped, which keeps the description on one line and
    // its closing quote unambiguous.
    EXPECT_EQ(ParserError(ParserError::Code::FetchFailed, "say \"hi\"\n").description(),
              "fetchFailed(reason: \"say \\\"hi\\\"\\n\")");
}

}  // namespace
