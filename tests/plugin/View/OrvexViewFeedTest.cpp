/*
 * Runs the feed side of OrvexView against a local FeedServer: fetching, parsing, handing the
 * result to the composition as JSON text, and deciding when to fetch again. A fetched feed first
 * becomes lastSentFeedJSON() and reaches the composition's input at a later turn of the run loop,
 * so tests wait for the first and then run due work before reading the second. Two kinds of time
 * are in play: reloads, the refresh timer and the reuse of fetches follow the manual clock, while
 * requests and replies take real time. Waiting for the network therefore does not bring a timer
 * closer.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Model/OrvexItem.h"
#include "View/FeedFetches.h"
#include "foundation/NSBundle.h"
#include "foundation/NSJSONSerialization.h"
#include "servers/FeedServer.h"
#include "support/PluginEnvironment.h"

namespace {

using foundation::Value;
using orvex::test::FeedServer;
using orvex::test::PluginEnvironment;

// The feed goes to the composition as JSON text under the first key. The number of articles it
// wants is read from the second.
constexpr const char* kFeedInput = "Vistrel_RSS_Feed";
constexpr const char* kCountInput = "Vistrel_RSS_ArticlesCount";

// Numbers compare by value (the JSON reader gives integral numbers the integer kind); dictionaries
// must hold exactly the same keys.
void expectSameJSON(const Value& actual, const Value& expected, const std::string& where = "$") {
    // The kind of the expected value chooses the branch. Booleans are kept out of the numeric one,
    // so true and 1 do not pass as equal; they reach the plain comparison at the end.
    if (expected.isNumber() && !expected.isBool()) {
        ASSERT_TRUE(actual.isNumber()) << where << " is " << actual.description();
        EXPECT_DOUBLE_EQ(*actual.number(), *expected.number()) << where;
    } else if (const Value::Dictionary* want = expected.dictionary()) {
        const Value::Dictionary* got = actual.dictionary();
        // A failed ASSERT ends only this call, so a wrong shape stops the comparison of this
        // branch while its siblings are still compared.
        ASSERT_NE(got, nullptr) << where << " is " << actual.description();
        std::vector<std::string> gotKeys, wantKeys;
        for (const auto& [key, value] : *got) gotKeys.push_back(key);
        for (const auto& [key, value] : *want) wantKeys.push_back(key);
        // Has to come before the loop below, which looks up each expected key in the actual
        // dictionary with at().
        ASSERT_EQ(gotKeys, wantKeys) << where;
        // The path grows with each step down, for example "$.Articles[1].title", so a failure
        // names the exact spot.
        for (const auto& [key, value] : *want) expectSameJSON(got->at(key), value, where + "." + key);
    } else if (const Value::Array* want = expected.array()) {
        const Value::Array* got = actual.array();
        ASSERT_NE(got, nullptr) << where << " is " << actual.description();
        ASSERT_EQ(got->size(), want->size()) << where;
        for (std::size_t i = 0; i < want->size(); ++i)
            expectSameJSON((*got)[i], (*want)[i], where + "[" + std::to_string(i) + "]");
    } else {
        EXPECT_EQ(actual, expected) << where;
    }
}

// Article keys begin in lower case and those of the enclosing feed with a capital. Mind the
// argument order too: the link comes before the time here, but after it in structure().
Value article(Value title, Value description, Value link, Value systemTime) {
    return Value(Value::Dictionary{
        {"title", title}, {"description", description}, {"link", link}, {"systemTime", systemTime}});
}

Value structure(Value title, Value description, Value systemTime, Value link, Value articles) {
    return Value(Value::Dictionary{{"Title", title},
                                   {"Description", description},
                                   {"SystemTime", systemTime},
                                   {"Link", link},
                                   {"Articles", articles}});
}

// Offers two ways to start. With viewShowing() no active path is stored and a test calls the fetch
// itself; with activate() the file is stored as the active one, and loading it sets off the feed
// update with its flag, placeholder, fetch and timer.
class OrvexViewFeed : public ::testing::Test {
protected:
    // 10.13: the track comes from the music bridge, so no companion poll runs beside the feed.
    PluginEnvironment env{"10.13"};
    // Declared after `env`, so it is destroyed first, while the environment still exists.
    FeedServer server;

    std::string feedComposition() {
        return env.makeComposition("Headlines.qtz",
                                   PluginEnvironment::fixture("compositions/FeedHeadlines.qtz"));
    }
    // A composition that does not publish the feed input, for tests in which no feed may be
    // fetched.
    std::string plainComposition() {
        return env.makeComposition("Plain.qtz", PluginEnvironment::fixture("compositions/SquareArtwork.qtz"));
    }

    // Stores the composition as the one active composition.
    OrvexItem activate(const std::string& path) {
        // The list has to hold the file as well, because an active path is ignored while the list
        // is empty.
        env.defaults()->setObject(Value(Value::Array{Value(path)}), "Files Paths");
        env.defaults()->setObject(Value(path), "Active File Path");
        // Settings of an item are found by file name, not by full path: ".../Headlines.qtz" gives
        // the item "Headlines.qtz".
        return OrvexItem(std::filesystem::path(path).filename().string());
    }

    // A view with `composition` loaded directly and no active path stored: only the explicit
    // fetches of a test reach the feed input.
    std::shared_ptr<OrvexView> viewShowing(const std::string& composition) {
        auto view = env.makeView();
        // Lets the view's own load of the built-in composition finish first; otherwise it would
        // replace the one loaded on the next line.
        env.run.runDue();
        EXPECT_TRUE(view->viewQuartzComposition()->loadCompositionFromFile(composition));
        return view;
    }

    // The feed input read back as JSON; nil while it holds no JSON text.
    static Value feedInput(const std::shared_ptr<OrvexView>& view) {
        auto composition = view->viewQuartzComposition();
        const Value text = composition ? composition->valueForInputKey(kFeedInput) : Value();
        if (!text.stringPtr()) return Value();
        const std::string& json = *text.stringPtr();
        return foundation::NSJSONSerialization::JSONObjectWithData(
            reinterpret_cast<const std::uint8_t*>(json.data()), json.size(), 0, nullptr);
    }

    // Fetches `fixture` through the view and waits until its result has reached the feed input.
    Value fetched(const std::shared_ptr<OrvexView>& view, const std::string& fixture) {
        server.serveFixture("/" + fixture, fixture);
        // Clears the result of an earlier fetch, so that the wait below cannot end on it. A test
        // may thus call this several times with one view.
        view->setLastSentFeedJSON(Value());
        view->loadRSSFeed(server.url("/" + fixture));
        EXPECT_TRUE(eventually([&] { return view->lastSentFeedJSON().dictionary() != nullptr; })) << fixture;
        // lastSentFeedJSON() is set before the composition's input is, so the queued step has to
        // run before reading back.
        env.run.runDue();
        return feedInput(view);
    }

    // Waits in real time (the manual clock stays) until `done` holds. The run loop wakes only for its
    // own work, and a request reaching the server is none, so look again every few milliseconds.
    bool eventually(const std::function<bool()>& done, double seconds = 10.0) {
        // Counts slices and not measured time: 10 s in steps of 0.005 s allow about 2000 looks.
        // `done` runs many times, so it must tolerate being repeated.
        for (double waited = 0; waited < seconds; waited += 0.005)
            if (env.run.waitFor(done, 0.005)) return true;
        return false;
    }
    // Lets outside events that are under way arrive.
    void settle() {
        // The condition never holds, so this waits the full 0.3 s. Tests call it before checking
        // that something did not happen, such as a second request.
        eventually([] { return false; }, 0.3);
    }

    // Waits in real time until the feed input shows a feed of this title.
    bool showsFeedTitled(const std::shared_ptr<OrvexView>& view, const std::string& title) {
        // Running due work inside the condition matters, since the input changes only at a later
        // turn after the feed has arrived.
        return eventually([&] {
            env.run.runDue();
            return feedInput(view)["Title"] == Value(title);
        });
    }

    // A bundle for the plug-in's classes whose Info.plist names loopback addresses.
    void useBundleWithAddresses(const std::string& defaultFeed, const std::string& storePage) {
        const auto dir = std::filesystem::path(env.home.path()) / "Test.saver";
        std::filesystem::create_directories(dir / "Contents" / "Resources");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the bundle is opened below. The addresses go into the XML as they are and must not hold
        // characters such as & or <.
        std::ofstream(dir / "Contents" / "Info.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
            << "<key>CFBundleIdentifier</key><string>org.orvex.saver</string>"
            << "<key>OrvexDefaultFeedURL</key><string>" << defaultFeed << "</string>"
            << "<key>OrvexCompanionStorePageURL</key><string>" << storePage << "</string>"
            << "</dict></plist>\n";
        foundation::NSBundle::registerBundleForClass("OrvexView",
                                                     foundation::NSBundle::bundleWithPath(dir.string()));
    }
};

TEST_F(OrvexViewFeed, SendsEveryMemberOfAnRSSFeed) {
    // The expected values pin down how markup is treated: the feed's description keeps its tags,
    // while an article's description arrives as plain text, with list entries as tab, bullet, tab.
    auto view = viewShowing(feedComposition());
    expectSameJSON(
        fetched(view, "rss-newsroom.xml"),
        structure("Harbor City Ledger - Top Stories", "The latest from <b>Harbor City</b> & the valley",
                  770652000, "https://news.example.invalid/",
                  Value(Value::Array{
                      article("Council approves new ferry terminal",
                              "The vote was 7\u20132 after a long evening.\nConstruction starts in spring.\n",
                              "https://news.example.invalid/2025/06/03/ferry-terminal", 770651100),
                      article("Storm watch: what to expect tonight",
                              "Winds up to 60 km/h & heavy rain \u2014 stay indoors.",
                              "https://news.example.invalid/2025/06/03/storm-watch", 770650200),
                      article("Markets & \"the long weekend\"", "\t\u2022\tStocks up\n\t\u2022\tBonds flat\n",
                              "https://news.example.invalid/2025/06/02/markets", 770595033),
                  })));
    // Kept in memory with absent values as null objects, exactly what was sent.
    expectSameJSON(view->lastSentFeedJSON(), feedInput(view));
}

TEST_F(OrvexViewFeed, SendsEveryMemberOfAnAtomFeed) {
    // Titles keep their tags here, as in "Notes on <i>silence</i>", and the feed's time keeps its
    // fraction of a second.
    auto view = viewShowing(feedComposition());
    expectSameJSON(
        fetched(view, "atom-blog.xml"),
        structure("Field Notes", "Essays on <em>sound</em> and space", 770495402.25,
                  "https://notes.example.invalid/",
                  Value(Value::Array{
                      article("Rooms that ring", "Some rooms ring & some rooms hum.\nThis one does both.\n",
                              "https://notes.example.invalid/2025/06/rooms-that-ring", 770488202),
                      article("Notes on <i>silence</i>",
                              "Silence is never empty.\n\t\u2022\tWind\n\t\u2022\tBlood\n",
                              "https://notes.example.invalid/2025/05/silence", 769418100),
                      article("Plain text post", "Less < more, sometimes.",
                              "https://notes.example.invalid/2025/05/plain", 768589200),
                  })));
}

TEST_F(OrvexViewFeed, FillsWhatAFeedLeavesOutByItsKind) {
    // The two kinds differ in the feed's own title and description. An article without a
    // description gets an empty text in both, and a time before the reference date is passed on as
    // a negative number, not cut to zero.
    auto view = viewShowing(feedComposition());
    // RSS: title and description become empty texts; dates absent, at and before the reference date.
    expectSameJSON(
        fetched(view, "rss-bare.xml"),
        structure("", "", Value::null(), "https://bare.example.invalid/",
                  Value(Value::Array{
                      article("No date, no description", "", "https://bare.example.invalid/1", Value::null()),
                      article("At the reference date", "", Value::null(), 0),
                      article("Before the reference date", "", Value::null(), -31622401),
                  })));
    // Atom: they stay null; a first link without an address gives null even when a later one has one.
    expectSameJSON(fetched(view, "atom-bare.xml"),
                   structure(Value::null(), Value::null(), Value::null(), Value::null(),
                             Value(Value::Array{
                                 article("First link without an address", "", Value::null(), Value::null()),
                                 article("Link without attributes", "", Value::null(), Value::null()),
                             })));
}

TEST_F(OrvexViewFeed, CapsTheArticlesAtAPositiveArticlesCount) {
    auto view = viewShowing(feedComposition());
    // Only a positive count limits the list. Zero and -1 both let all ten headlines through.
    const struct {
        std::int64_t count;
        std::vector<std::string> titles;
    } cases[] = {
        {3, {"Headline 1", "Headline 2", "Headline 3"}},
        {0,
         {"Headline 1", "Headline 2", "Headline 3", "Headline 4", "Headline 5", "Headline 6", "Headline 7",
          "Headline 8", "Headline 9", "Headline 10"}},
        {-1,
         {"Headline 1", "Headline 2", "Headline 3", "Headline 4", "Headline 5", "Headline 6", "Headline 7",
          "Headline 8", "Headline 9", "Headline 10"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        view->setArticlesCount(c.count);
        const Value sent = fetched(view, "rss-ten-items.xml")["Articles"];
        const Value::Array* articles = sent.array();
        ASSERT_NE(articles, nullptr);
        std::vector<std::string> titles;
        // A missing title becomes "?", so it shows up as a difference in the comparison and keeps
        // its place in the order.
        for (const Value& a : *articles) titles.push_back(a["title"].string().value_or("?"));
        EXPECT_EQ(titles, c.titles);
    }
}

TEST_F(OrvexViewFeed, AJSONFeedOrAParserErrorLeavesTheInputAsItWas) {
    auto view = viewShowing(feedComposition());
    // The state that the four calls below must not disturb, both in the composition's input and in
    // the view's memory.
    const Value shown = fetched(view, "rss-ten-items.xml");
    const Value kept = view->lastSentFeedJSON();

    server.serveFixture("/feed.json", "jsonfeed.json", "application/feed+json");
    view->loadRSSFeed(server.url("/feed.json"));
    // Waiting for the request proves that the fetch took place, so the empty output afterwards
    // means that the JSON feed was dropped without a message, not that it was never asked for.
    ASSERT_TRUE(eventually([&] { return server.requestCount("/feed.json") == 1; }));
    settle();
    EXPECT_TRUE(env.logs.outputLines().empty());

    server.serveFixture("/broken.xml", "unreadable.xml");
    server.serve("/gone.xml", FeedServer::Reply::withStatus(404, "<h1>gone</h1>"));
    view->loadRSSFeed(server.url("/broken.xml"));
    view->loadRSSFeed(server.url("/gone.xml"));
    ASSERT_TRUE(eventually([&] { return env.logs.outputLines().size() == 2; }));
    settle();
    auto lines = env.logs.outputLines();
    // The two fetches run side by side and may fail in either order, so the lines are sorted
    // before they are compared.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "fetchFailed(reason: \"the server answered with status 404\")",
                         "malformedDocument(reason: \"line 1: Start tag expected, '<' not found\")",
                     }));

    view->loadRSSFeed("not a URL");  // nothing is fetched
    settle();
    // One request each for the ten headlines, the JSON feed, the broken document and the 404; the
    // text that is no URL adds none.
    EXPECT_EQ(server.totalRequests(), 4u);
    EXPECT_EQ(view->lastSentFeedJSON(), kept);
    expectSameJSON(feedInput(view), shown);
}

TEST_F(OrvexViewFeed, SetsOnlyPublishedInputsAndAlwaysAtALaterTurn) {
    auto view = viewShowing(feedComposition());
    view->setQuartzCompositionValue(Value("x"), "Not_Published");
    EXPECT_TRUE(view->viewQuartzComposition()->valueForInputKey("Not_Published").isNil());

    // Absent members are sent as null and not left out, so the composition finds the same five
    // keys in each structure.
    view->setQuartzCompositionJSONValue(
        OrvexView::informationStructure("T", std::nullopt, 1.5, std::nullopt, Value::Array{}), kFeedInput);
    EXPECT_TRUE(view->viewQuartzComposition()->valueForInputKey(kFeedInput).isNil());
    env.run.runDue();
    // The text is compared literally, so this also fixes the order of the keys, which is
    // alphabetical and not the order of the arguments.
    EXPECT_EQ(
        view->viewQuartzComposition()->valueForInputKey(kFeedInput),
        Value("{\"Articles\":[],\"Description\":null,\"Link\":null,\"SystemTime\":1.5,\"Title\":\"T\"}"));
}

// MARK: The feed update on the manual clock

TEST_F(OrvexViewFeed, FirstLoadOfAFeedCompositionMarksItSendsThePlaceholderAndStartsFetchingAndTheTimer) {
    // The default feed address must stay unused because the item has its own. The store page turns
    // up as the link of the placeholder.
    useBundleWithAddresses("http://127.0.0.1:1/never-fetched.xml", "https://store.example.invalid/vistrel");
    // Slow enough that the fetch cannot land while the first turn still runs, on a busy machine too.
    server.serve("/news.xml", FeedServer::Reply::delayed(FeedServer::fixture("rss-newsroom.xml"), 0.3));
    OrvexItem item = activate(feedComposition());
    // Only the address is stored, not the flag. The first update therefore has to change the flag,
    // and that change is what asks for the reload.
    item.setData(Value(server.url("/news.xml")), OrvexItem::Key::rssURL);

    auto view = env.makeView();
    env.run.runDue();  // loadFile, then the feed update
    EXPECT_EQ(item.bool_(OrvexItem::Key::isRSSVisualizer), true);
    // A requested reload pauses rendering at once, so the pause reveals it before the clock has
    // moved.
    EXPECT_TRUE(view->viewQuartzComposition()->isPausedRendering()) << "no reload was requested";
    // The placeholder carries the manual clock's date, which can be compared exactly because that
    // clock has not moved since. Its articles are null and not an empty list.
    expectSameJSON(feedInput(view), structure("Hello", "Vistrel", env.run.clock().date(),
                                              "https://store.example.invalid/vistrel", Value::null()));
    auto timer = view->rssFeedReloader();
    ASSERT_TRUE(timer);
    EXPECT_TRUE(timer->isValid());
    EXPECT_EQ(timer->timeInterval(), 300.0);
    EXPECT_TRUE(eventually([&] { return server.requestCount("/news.xml") == 1; }));

    // The reload's refresh finds the flag in step: it sends once more, is served by the fetch already
    // out, and keeps the timer.
    auto first = view->viewQuartzComposition();
    // Covers the 0.23 s a reload takes up to its load, as well as the refresh that follows.
    env.run.advance(0.3);
    EXPECT_NE(view->viewQuartzComposition(), first);
    EXPECT_FALSE(view->viewQuartzComposition()->isPausedRendering());
    EXPECT_EQ(view->rssFeedReloader(), timer);
    EXPECT_TRUE(showsFeedTitled(view, "Harbor City Ledger - Top Stories"));
    settle();
    EXPECT_EQ(server.requestCount("/news.xml"), 1u);
}

TEST_F(OrvexViewFeed, TheTimerRefreshesEvery300SecondsAndIsMadeOnce) {
    server.serveFixture("/news.xml", "rss-newsroom.xml");
    OrvexItem item = activate(feedComposition());
    item.setData(Value(server.url("/news.xml")), OrvexItem::Key::rssURL);
    auto view = env.makeView();
    env.run.runDue();
    env.run.advance(0.3);  // the reload and its refresh, which the first fetch serves
    ASSERT_TRUE(showsFeedTitled(view, "Harbor City Ledger - Top Stories"));

    // The timer started with the first refresh, so at 299.3 s it is not yet due and the count must
    // still be 1.
    env.run.advance(299.0);  // 299.3 s after the first refresh
    settle();
    EXPECT_EQ(server.requestCount("/news.xml"), 1u);
    for (std::size_t expected : {2u, 3u}) {
        view->setLastSentFeedJSON(Value());
        // The first step goes from 299.3 s to 300.3 s and passes the firing at 300 s; the second
        // goes to 600.3 s and passes the one at 600 s. A timer made anew by the reload would fire
        // later than this.
        env.run.advance(expected == 2u ? 1.0 : 300.0);
        EXPECT_TRUE(eventually([&] { return view->lastSentFeedJSON().dictionary() != nullptr; }));
        settle();
        EXPECT_EQ(server.requestCount("/news.xml"), expected);
    }
}

TEST_F(OrvexViewFeed, KeepsTheFlagInStepForCompositionsWithoutTheFeedInput) {
    // Never stored: nothing is written, nothing reloads, nothing is fetched.
    OrvexItem item = activate(plainComposition());
    auto view = env.makeView();
    env.run.runDue();
    // Compared with nil and not with false: a flag that was never stored stays unstored, and
    // without a change there is no reload.
    EXPECT_EQ(item.data(OrvexItem::Key::isRSSVisualizer), Value());
    EXPECT_FALSE(view->viewQuartzComposition()->isPausedRendering());

    // A stored yes becomes no, with one reload.
    item.setData(Value(true), OrvexItem::Key::isRSSVisualizer);
    view->updateFeedInputs();
    // The flag changes within the call itself, with no turn of the run loop between.
    EXPECT_EQ(item.bool_(OrvexItem::Key::isRSSVisualizer), false);
    EXPECT_TRUE(view->viewQuartzComposition()->isPausedRendering());
    env.run.advance(0.3);
    auto reloaded = view->viewQuartzComposition();
    EXPECT_FALSE(reloaded->isPausedRendering());
    env.run.advance(1.0);
    // The reload runs the feed update again, but now finds the flag in step. Without that, each
    // reload would ask for the next one.
    EXPECT_EQ(view->viewQuartzComposition(), reloaded);
    EXPECT_FALSE(view->rssFeedReloader());
    settle();
    EXPECT_EQ(server.totalRequests(), 0u);
}

TEST_F(OrvexViewFeed, AnEmptyFeedAddressFetchesTheDefaultOne) {
    server.serveFixture("/default.xml", "rss-podcast.xml");
    useBundleWithAddresses(server.url("/default.xml"), "https://store.example.invalid/vistrel");
    OrvexItem item = activate(feedComposition());
    item.setData(Value(""), OrvexItem::Key::rssURL);
    auto view = env.makeView();
    env.run.runDue();
    EXPECT_TRUE(eventually([&] { return feedInput(view)["Title"] == Value("Night Shift Radio"); }));
    // The clock stays at the first turn, so the reload requested by the newly set flag has not run
    // and only one refresh has fetched.
    EXPECT_EQ(server.requestCount("/default.xml"), 1u);
}

TEST_F(OrvexViewFeed, ReadsTheArticlesCountOnlyFromIntegralNumbers) {
    server.serveFixture("/news.xml", "rss-newsroom.xml");
    OrvexItem item = activate(feedComposition());
    // With the flag already right, the first update asks for no reload, so the composition view
    // used in the loop is not replaced.
    item.setData(Value(true), OrvexItem::Key::isRSSVisualizer);
    item.setData(Value(server.url("/news.xml")), OrvexItem::Key::rssURL);
    auto view = env.makeView();
    env.run.runDue();
    const struct {
        Value value;
        std::int64_t expected;
    } cases[] = {
        {Value(5), 5}, {Value(5.0), 5}, {Value(2.5), 7}, {Value("5"), 7}, {Value(), 7}, {Value(0), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.description());
        // No row supplies 7, so finding it afterwards means that the value was ignored. 5.0 counts
        // as integral and gives 5; 2.5, the text "5" and a missing value leave the count alone; 0
        // is taken over.
        view->setArticlesCount(7);
        view->viewQuartzComposition()->setValue(c.value, kCountInput);
        view->updateFeedInputs();
        EXPECT_EQ(view->articlesCount(), c.expected);
    }
}

// MARK: Sharing fetches between refreshes

TEST_F(OrvexViewFeed, RefreshesShareTheFetchThatIsOutAndOneThatJustEndedWhileTheTimerStillFetches) {
    // The reply is kept back until releaseHeld(), which leaves the fetch out for as long as the
    // test needs.
    server.serve("/news.xml", FeedServer::Reply::held(FeedServer::fixture("rss-newsroom.xml")));
    OrvexItem item = activate(feedComposition());
    item.setData(Value(true), OrvexItem::Key::isRSSVisualizer);
    item.setData(Value(server.url("/news.xml")), OrvexItem::Key::rssURL);
    auto view = env.makeView();
    env.run.runDue();  // loadFile and its refresh, which fetches; the timer fires at 300 s
    ASSERT_TRUE(eventually([&] { return server.requestCount("/news.xml") == 1; }));

    // Track changes refresh the inputs while the fetch is out, however long it takes.
    static_assert(FeedFetches::kReuseInterval > 20.0 && FeedFetches::kReuseInterval < 80.0);
    // Moves the clock to an absolute time: at(290.0) called at 280 s advances by 10 s. The times
    // therefore have to be given in rising order.
    const auto at = [&](double t) { env.run.advance(t - env.run.clock().now()); };
    for (double t : {80.0, 160.0, 240.0, 280.0}) {
        at(t);
        view->updateQCRendererInputData();
    }
    // The fetch ends at 280 s on the manual clock, and from here on the reuse interval counts.
    server.releaseHeld();
    ASSERT_TRUE(showsFeedTitled(view, "Harbor City Ledger - Top Stories"));

    // A refresh soon after it ended is served by its result.
    at(290.0);
    view->updateQCRendererInputData();
    settle();
    EXPECT_EQ(server.requestCount("/news.xml"), 1u);

    // The timer fetches however recent the last fetch is.
    server.serveFixture("/news.xml", "rss-ten-items.xml");
    at(300.0);
    ASSERT_TRUE(showsFeedTitled(view, "Ten Headlines"));
    EXPECT_EQ(server.requestCount("/news.xml"), 2u);

    // Once the interval has passed, a refresh fetches again.
    server.serveFixture("/news.xml", "rss-podcast.xml");
    // Counted from the timer's fetch at 300 s. The interval is below 80 s, so this stays well
    // before the next firing at 600 s and the third request can only come from the refresh.
    env.run.advance(FeedFetches::kReuseInterval + 1.0);
    view->updateQCRendererInputData();
    ASSERT_TRUE(showsFeedTitled(view, "Night Shift Radio"));
    settle();
    EXPECT_EQ(server.requestCount("/news.xml"), 3u);
}

TEST_F(OrvexViewFeed, ANewAddressOrArticlesCountIsFetchedAtOnce) {
    server.serveFixture("/news.xml", "rss-newsroom.xml");
    server.serveFixture("/ten.xml", "rss-ten-items.xml");
    OrvexItem item = activate(feedComposition());
    item.setData(Value(true), OrvexItem::Key::isRSSVisualizer);
    item.setData(Value(server.url("/news.xml")), OrvexItem::Key::rssURL);
    auto view = env.makeView();
    env.run.runDue();
    ASSERT_TRUE(showsFeedTitled(view, "Harbor City Ledger - Top Stories"));

    // One second is far inside the reuse interval, so the next request is due to the new address
    // and not to the age of the last fetch.
    env.run.advance(1.0);
    item.setData(Value(server.url("/ten.xml")), OrvexItem::Key::rssURL);
    view->updateQCRendererInputData();
    ASSERT_TRUE(showsFeedTitled(view, "Ten Headlines"));
    const Value all = feedInput(view)["Articles"];
    ASSERT_NE(all.array(), nullptr);
    EXPECT_EQ(all.array()->size(), 10u);

    // The composition asks for fewer articles: its next refresh builds them anew.
    env.run.advance(1.0);
    view->viewQuartzComposition()->setValue(Value(3), kCountInput);
    view->updateQCRendererInputData();
    ASSERT_TRUE(eventually([&] {
        env.run.runDue();
        const Value articles = feedInput(view)["Articles"];
        return articles.array() != nullptr && articles.array()->size() == 3;
    }));
    // One request for the new address and one for the new count; a changed count is not met by
    // shortening the articles already at hand.
    EXPECT_EQ(server.requestCount("/ten.xml"), 2u);
    EXPECT_EQ(server.requestCount("/news.xml"), 1u);
}

TEST_F(OrvexViewFeed, AnotherFeedCompositionFirstShowsThePreviousFeedUntilItsOwnArrives) {
    server.serveFixture("/news.xml", "rss-newsroom.xml");
    // Held back so that the time before the second feed arrives can be looked at.
    server.serve("/ten.xml", FeedServer::Reply::held(FeedServer::fixture("rss-ten-items.xml")));
    OrvexItem first = activate(feedComposition());
    first.setData(Value(true), OrvexItem::Key::isRSSVisualizer);
    first.setData(Value(server.url("/news.xml")), OrvexItem::Key::rssURL);
    auto view = env.makeView();
    env.run.runDue();
    ASSERT_TRUE(showsFeedTitled(view, "Harbor City Ledger - Top Stories"));
    const Value previous = view->lastSentFeedJSON();

    const std::string other =
        env.makeComposition("Other.qtz", PluginEnvironment::fixture("compositions/FeedHeadlines.qtz"));
    OrvexItem second = activate(other);
    // Both items have their flag stored beforehand, so fileDidChange() causes the only reload in
    // this test.
    second.setData(Value(true), OrvexItem::Key::isRSSVisualizer);
    second.setData(Value(server.url("/ten.xml")), OrvexItem::Key::rssURL);
    const auto shown = view->viewQuartzComposition();
    view->fileDidChange();
    env.run.advance(0.3);  // the reload, its load and its refresh
    ASSERT_NE(view->viewQuartzComposition(), shown);
    // Shows that the new address has been asked for while its answer is still held, so what is on
    // show next can only be the earlier feed.
    ASSERT_TRUE(eventually([&] { return server.requestCount("/ten.xml") == 1; }));
    env.run.runDue();
    // The new composition view starts out with the whole earlier structure, not with the "Hello"
    // placeholder or an empty input.
    expectSameJSON(feedInput(view), previous);

    server.releaseHeld();
    EXPECT_TRUE(showsFeedTitled(view, "Ten Headlines"));
}

}  // namespace
