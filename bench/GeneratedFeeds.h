#pragma once

// Generated news feeds for the benchmarks: RSS items with HTML descriptions in CDATA sections, and the
// same articles as Atom entries whose content is escaped HTML; and a view that shows them.
#include <memory>
#include <string>

#include "View/OrvexView.h"
#include "quartz/QCView.h"

namespace orvex::bench {

// An article body of a few paragraphs of ordinary news HTML, as feeds carry them.
inline std::string articleHTML(const std::string& n) {
    return "<p>Story <b>" + n +
           "</b> opens with a paragraph of ordinary news text &amp; an "
           "<a href=\"https://bench.example.invalid/" +
           n +
           "\">inline link</a>, then goes on for a while "
           "so that the description is about as long as a real one.</p>"
           "<p>A second paragraph quotes somebody: &ldquo;We will see what happens&rdquo;, and adds "
           "<em>emphasis</em>, <strong>strong words</strong> and an entity or two &mdash; like this.</p>"
           "<ul><li>First point of the story</li><li>Second point, with <i>italics</i></li>"
           "<li>Third point</li></ul><p>Closing words, a date, a place, and the reporter's name: Desk " +
           n +
           ".</p><p>More text to reach the usual length of a news item's summary in a real feed, "
           "which is often a few hundred characters of HTML with some markup.</p>"
           "<blockquote><p>&ldquo;A longer quotation from one of the people in the story, set apart as "
           "a block, with a <a href=\"https://bench.example.invalid/people/" +
           n +
           "\">link to their "
           "page</a> and a few <code>inline</code> words &amp; symbols &lt;like these&gt;.&rdquo;</p>"
           "</blockquote><p>And a last paragraph with <span class=\"note\">a note</span>, a "
           "<br/>line break and the end of the story.</p>";
}

// The HTML as the text of an element: Atom's escaped content.
inline std::string escapedAsText(const std::string& html) {
    std::string text;
    text.reserve(html.size() + html.size() / 4);
    for (char c : html) {
        if (c == '&') {
            text += "&amp;";
        } else if (c == '<') {
            text += "&lt;";
        } else if (c == '>') {
            text += "&gt;";
        } else {
            text += c;
        }
    }
    return text;
}

inline std::string generatedFeed(int items) {
    std::string feed =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n<channel>\n<title>Benchmark Ledger</title>\n"
        "<link>https://bench.example.invalid/</link>\n<description>Generated "
        "&lt;b&gt;headlines&lt;/b&gt;</description>\n"
        "<pubDate>Tue, 03 Jun 2025 14:00:00 +0000</pubDate>\n";
    for (int i = 0; i < items; ++i) {
        const std::string n = std::to_string(i);
        feed += "<item>\n<title>Headline number " + n + ": the council meets again</title>\n";
        feed += "<link>https://bench.example.invalid/2025/06/03/story-" + n + "</link>\n";
        feed +=
            "<guid isPermaLink=\"false\">bench-" + n + "</guid>\n<dc:creator>Desk " + n + "</dc:creator>\n";
        feed += "<description><![CDATA[" + articleHTML(n) + "]]></description>\n";
        feed += "<pubDate>Tue, 03 Jun 2025 " + std::to_string(10 + i % 10) + ":" +
                std::to_string(10 + i % 50) + ":00 +0000</pubDate>\n</item>\n";
    }
    return feed + "</channel>\n</rss>\n";
}

// The same articles as an Atom feed whose content is escaped HTML, as most blog engines write it.
inline std::string generatedAtomFeed(int entries) {
    std::string feed =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\">\n"
        "<title>Benchmark Ledger</title>\n<subtitle type=\"html\">Generated "
        "&lt;b&gt;headlines&lt;/b&gt;</subtitle>\n"
        "<link href=\"https://bench.example.invalid/\"/>\n<id>urn:bench:ledger</id>\n"
        "<updated>2025-06-03T14:00:00Z</updated>\n";
    for (int i = 0; i < entries; ++i) {
        const std::string n = std::to_string(i);
        feed += "<entry>\n<title>Headline number " + n + ": the council meets again</title>\n";
        feed +=
            "<link rel=\"alternate\" href=\"https://bench.example.invalid/2025/06/03/story-" + n + "\"/>\n";
        feed += "<id>urn:bench:" + n + "</id>\n<author><name>Desk " + n + "</name></author>\n";
        feed += "<updated>2025-06-03T" + std::to_string(10 + i % 10) + ":" + std::to_string(10 + i % 50) +
                ":00Z</updated>\n";
        feed += "<content type=\"html\">" + escapedAsText(articleHTML(n)) + "</content>\n</entry>\n";
    }
    return feed + "</feed>\n";
}

// A view showing the headlines composition of the test fixtures, which publishes the feed input; none
// when it does not load.
inline std::shared_ptr<OrvexView> viewShowingFeeds() {
    auto composition = std::make_shared<quartz::QCView>(appkit::NSMakeRect(0, 0, 640, 480));
    if (!composition->loadCompositionFromFile(ORVEX_FIXTURES_DIR "/compositions/FeedHeadlines.qtz"))
        return nullptr;
    auto view = std::make_shared<OrvexView>();
    view->setViewQuartzComposition(composition);
    return view;
}

}  // namespace orvex::bench
