#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "foundation/HTMLTextScanner.h"
#include "foundation/LibXMLHTMLReader.h"

namespace {

using foundation::HTMLTextScanner;
using foundation::LibXMLHTMLReader;

// Whenever the scanner reads a body, its text must be the full parser's.
void expectParsersText(const std::string& body) {
    const std::optional<std::string> scanned = HTMLTextScanner::plainTextOfBody(body);
    if (scanned) {
        EXPECT_EQ(scanned, LibXMLHTMLReader::plainTextOfBody(body)) << body;
    }
}

// Random bodies from the pieces articles are made of: well-formed ones the scanner reads, and with them
// those it must leave to the parser.
// clang-format off
const std::vector<std::string> kWellFormedPieces = {
    "<p>", "</p>", "<P class=\"x\">", "<div>", "</div>", "<ul>", "</ul>", "<ol>", "</ol>", "<li>", "</li>",
    "<b>", "</b>", "<i>", "</i>", "<em>", "</em>", "<strong>", "</strong>", "</a>", "<span>", "</span>",
    "<a href=\"https://x.invalid/?a=1&amp;b=2\">", "<a href=x/>", "<a\ttitle='q > r'>", "<br>", "<br/>",
    "<br />", "<hr>", "<img src=\"i.png\" alt=\"\">", "<img src=i.png/>", "<blockquote>", "</blockquote>",
    "<h2>", "</h2>", "<table>", "</table>", "<tr>", "</tr>", "<td>", "</td>", "<th>", "</th>", "<dl>",
    "<dt>", "<dd>", "</dl>", "<figure>", "</figure>", "<figcaption>", "</figcaption>", "<code>", "</code>",
    "<section>", "</section>", "<wbr>", "<source src=x>", "<video>", "</video>", "<p/>", "<span/>",
    "<!-- c -->", "&amp;", "&nbsp;", "&mdash;", "&hellip;", "&ldquo;", "&AMP;", "&amp", "&copy2020",
    "&unknown;", "&#8217;", "&#x2019;", "&#X41;", "& ", "AT&T", "a < b", "<3", "<=", " ", "  ", "\n",
    "\t", "\r\n", "word", "two words", "caf\xC3\xA9", "\xEF\xBF\xBD", "<a b=\"x\"c>", "<a b c>", "</p >"};
const std::vector<std::string> kParsersPieces = {
    "</br>", "<pre>", "</pre>", "<script>x<y</script>", "<style>p{}</style>", "<title>t</title>",
    "<xyz>", "</xyz>", "<o:p>", "</o:p>", "<!--c-- d-->", "<!-->", "<!DOCTYPE html>", "<?x?>", "&#65",
    "&#0;", "&#150;", "&#xD800;", "&#x110000;", "&#;", "x<", "\xEF\xBF\xBE", "\x01", "<", ">", "=",
    "\"", "<p", "<a href=\"x", "</p", "</ p>", "<a b=>", "<a \"b\">", "</p x>"};
// clang-format on

std::string randomBody(std::mt19937& random, bool withParsersPieces) {
    const std::size_t choices = kWellFormedPieces.size() + (withParsersPieces ? kParsersPieces.size() : 0);
    std::uniform_int_distribution<std::size_t> count(1, 24);
    std::uniform_int_distribution<std::size_t> pick(0, choices - 1);
    std::string body;
    for (std::size_t n = count(random); n > 0; --n) {
        const std::size_t k = pick(random);
        body += k < kWellFormedPieces.size() ? kWellFormedPieces[k]
                                             : kParsersPieces[k - kWellFormedPieces.size()];
    }
    return body;
}

TEST(HTMLTextScanner, GivesTheFullParsersTextWheneverItReads) {
    std::ifstream file(ORVEX_FIXTURES_DIR "/html/reader-corpus.json");
    ASSERT_TRUE(file.good());
    for (const auto& entry : nlohmann::json::parse(file))
        expectParsersText(entry.at("html").get<std::string>());
    std::mt19937 random(20261219);
    for (int i = 0; i < 5000; ++i) {
        expectParsersText(randomBody(random, true));
        expectParsersText(randomBody(random, false));
    }
}

// The markup articles carry is read by the scanner itself; the layout is the full parser's.
TEST(HTMLTextScanner, ReadsTheMarkupArticlesCarry) {
    const struct {
        const char* body;
        const char* text;
    } cases[] = {
        {"<p>Story <b>12</b> opens &amp; an <a href=\"https://x.invalid/?a=1&amp;b=2\">inline link</a>.</p>"
         "<p>&ldquo;Quoted&rdquo; &mdash; words&#8217;s</p>",
         "Story 12 opens & an inline link.\n\u201CQuoted\u201D \u2014 words\u2019s\n"},
        {"<ul><li>one<li>two</li></ul><ol><li>first</li><li>second</ol>after",
         "\t\u2022\tone\n\t\u2022\ttwo\n\t1.\tfirst\n\t2.\tsecond\nafter"},
        {"<table><tr><td>a<td>b</tr><tr><th>c</th></tr></table>", "a\tb\nc\n"},
        {"<P CLASS=lead>one<p>two<br/>three<img src=x.png alt='a > b'> four</P>", "one\ntwo\nthree four\n"},
        {"<div><p>a<div>b</div>c</p></div>", "a\nb\nc\n"},  // the paragraph ends at the division
        {"<ol><li>a<b>b</ol>c<b><div>x</b>y</div>z", "\t1.\tab\nc\nxy\nz"},  // a division outranks </b>
        {"AT&T &copy2020 &unknown; a < b <!-- more -->&nbsp;x", "AT&T &copy2020 &unknown; a < b \u00A0x"},
        {"<figure><img src=a.png><figcaption>Caption</figcaption></figure>  tail  ", "Caption\ntail"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(HTMLTextScanner::plainTextOfBody(c.body), std::optional<std::string>(c.text));
        EXPECT_EQ(LibXMLHTMLReader::plainTextOfBody(c.body), std::optional<std::string>(c.text));
    }
}

// What only the parser reads with certainty goes to it.
TEST(HTMLTextScanner, LeavesToTheParserWhatOnlyARepairReads) {
    for (const char* body : {"<script>var a = '<p>';</script>x",  // raw text
                             "<pre>  kept\n  spaces</pre>",       // preformatted
                             "<title>t</title>x",                 // hidden
                             "<o:p>x</o:p>",                      // a name the scanner does not read
                             "<custom-tag>x</custom-tag>",        // an element it does not know
                             "x</br>y",                           // an end tag of an element without content
                             "&#150;&#0;&#xD800;",                // references the parser maps or drops
                             "&#65 x",                            // a numeric reference without its semicolon
                             "<!-- a -- b -->x", "<!-->x-->",     // comments the parser reads its own way
                             "<!DOCTYPE html>x", "<?php x ?>",    // declarations and instructions
                             "<a href=\"x>y", "<a b=>c", "<p",    // unfinished tags
                             "x\x01y", "x\xEF\xBF\xBEy"}) {       // characters the parser drops or refuses
        SCOPED_TRACE(body);
        EXPECT_EQ(HTMLTextScanner::plainTextOfBody(body), std::nullopt);
    }
    EXPECT_EQ(HTMLTextScanner::plainTextOfBody(std::string("a\0b", 3)), std::nullopt);
    // The parser cuts a long attribute name short and reads what follows as text.
    const std::string longName = "<p c" + std::string(120, '8') + "-:alt='a > b'> four</p>";
    EXPECT_EQ(HTMLTextScanner::plainTextOfBody(longName), std::nullopt);
    EXPECT_EQ(LibXMLHTMLReader::plainTextOfBody(longName), "b'> four\n");
    EXPECT_EQ(HTMLTextScanner::plainTextOfBody("&" + std::string(120, 'v') + ";x"), std::nullopt);
    EXPECT_EQ(HTMLTextScanner::plainTextOfBody("<p title=a\xEF\xBF\xBF"
                                               "b>t"),
              std::nullopt);  // U+FFFF in markup
}

}  // namespace

// The rules learnt from the parser are shared by every thread, and learnt by whichever asks first.
TEST(HTMLTextScannerConcurrency, ThreadsLearningTheRulesAtOnceReadAlike) {
    const std::vector<std::string> bodies = {"<ul><li>a<li>b</ul>",        "<p>a<div>b</div>c</p>",
                                             "<table><tr><td>a<td>b</tr>", "<dl><dt>t<dd>d</dl>",
                                             "<b><div>x</b>y</div>",       "<ol><li>a<b>b</ol>"};
    std::vector<std::optional<std::string>> expected;
    for (const auto& body : bodies) expected.push_back(LibXMLHTMLReader::plainTextOfBody(body));
    std::vector<std::thread> threads;
    std::atomic<int> mismatches{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 50; ++round) {
                for (std::size_t i = 0; i < bodies.size(); ++i) {
                    const std::size_t k = (i + static_cast<std::size_t>(t)) % bodies.size();
                    const auto text = HTMLTextScanner::plainTextOfBody(bodies[k]);
                    if (text && text != expected[k]) ++mismatches;
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}
