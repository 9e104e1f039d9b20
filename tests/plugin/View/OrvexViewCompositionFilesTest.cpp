/*
 * Checks which composition file OrvexView picks, how it loads it, and what it falls back to when
 * the file is missing, moved or unreadable. Tests steer the view through two stored defaults, the
 * list of files and the active path, then look at its composition view, the stored settings and
 * the log. Choosing a path and drawing a random file take effect without running the loop, whereas
 * loading is queued work that needs env.run.runDue(). Reloads are timed, so they need
 * env.run.advance(). The stored state has to be in place before the step that reads it, which is
 * makeView() for a random draw.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "Model/OrvexItem.h"
#include "Preferences/PreferencesWC.h"
#include "appkit/NSTextField.h"
#include "foundation/NSBundle.h"
#include "foundation/NSURL.h"
#include "foundation/NSUserDefaults.h"
#include "support/PluginEnvironment.h"

namespace {

using foundation::Value;
using orvex::test::PluginEnvironment;

// What loadedFileName() gives while the built-in fallback is shown. builtInComposition() takes the
// same name without the extension.
const std::string kChronicle = "Vistrel Feed Chronicle.qtz";

// Gives an empty text both when the view has no composition view and when that view has loaded
// nothing, so a comparison fails with a readable message instead of dereferencing an absent path.
// A load from "/x/Moved.qtz" gives "Moved.qtz".
std::string loadedFileName(const std::shared_ptr<OrvexView>& view) {
    auto composition = view->viewQuartzComposition();
    auto path = composition ? composition->loadedPath() : std::nullopt;
    return path ? std::filesystem::path(*path).filename().string() : "";
}

// Writes both settings together, so no test runs with a new list beside an old active path. A nil
// `active` stands for no stored path, which differs from the empty text left after the last
// removal.
void storeList(PluginEnvironment& env, const std::vector<std::string>& paths, const Value& active) {
    Value::Array list(paths.begin(), paths.end());
    env.defaults()->setObject(Value(list), "Files Paths");
    env.defaults()->setObject(active, "Active File Path");
}

// Adds each comparison as 0 or 1, so a line that holds the text twice still counts once.
std::size_t countLogContaining(const PluginEnvironment& env, const std::string& text) {
    std::size_t n = 0;
    for (const auto& line : env.logs.logLines()) n += line.find(text) != std::string::npos;
    return n;
}

// Stores the bookmark under the file's own path as the key. The file has to exist at `path` at
// this moment: the tests that move a file call this first and rename afterwards, so that the
// bookmark leads to the new place.
void storeBookmark(const std::string& path) {
    std::shared_ptr<foundation::NSError> error;
    Value bookmark = foundation::NSURL::fileURLWithPath(path)->bookmarkDataWithOptions(
        foundation::NSURLBookmarkCreationWithSecurityScope |
            foundation::NSURLBookmarkCreationSecurityScopeAllowOnlyReadAccess,
        &error);
    // A failed ASSERT leaves only this helper; the calling test is marked as failed but goes on.
    ASSERT_FALSE(bookmark.isNil());
    foundation::NSUserDefaults::standardUserDefaults()->setObject(bookmark, path);
}

TEST(OrvexViewCompositionFiles, ActivePathCountsOnlyWhenNotEmptyAndTheListHoldsAFile) {
    PluginEnvironment env;
    const std::string chronicle = PluginEnvironment::builtInComposition("Vistrel Feed Chronicle");
    struct Case {
        std::vector<std::string> list;
        Value active;
        std::string expected;
    } cases[] = {
        {{}, "/music/Clock.qtz", chronicle},    // empty list: stored path ignored
        {{"/music/Clock.qtz"}, "", chronicle},  // after the last removal
        {{"/music/Face.qtz"},
         "/music/Clock.qtz",
         "/music/Clock.qtz"},                        // returned unchanged, even off the list
        {{"/music/Clock.qtz"}, Value(), chronicle},  // nothing stored
    };
    // One view answers for all rows although the settings change after it was made, so this also
    // shows that filePathActive() reads the defaults at each call and keeps no earlier answer.
    auto view = env.makeView();
    for (const auto& c : cases) {
        storeList(env, c.list, c.active);
        EXPECT_EQ(view->filePathActive().value_or("<none>"), c.expected) << c.active.description();
    }
}

// The built-in compositions: "Vistrel Feed Chronicle" before "Cover Art Still", each looked for in the
// plug-in's bundle before the host's.
TEST(OrvexViewCompositionFiles, BuiltInCompositionsAreLookedUpInTheirOrder) {
    PluginEnvironment env;
    const std::string chronicle = "Vistrel Feed Chronicle", still = "Cover Art Still";
    // Lays out a minimal bundle directory under the environment's home and returns its path.
    // copy_file throws when the target exists, so each call needs a name not used before; the
    // round number added below provides that.
    const auto bundleHolding = [&env](const std::string& name, const std::vector<std::string>& resources) {
        const auto dir = std::filesystem::path(env.home.path()) / name;
        std::filesystem::create_directories(dir / "Contents" / "Resources");
        for (const auto& resource : resources)
            std::filesystem::copy_file(PluginEnvironment::builtInComposition(resource),
                                       dir / "Contents" / "Resources" / (resource + ".qtz"));
        return dir.string();
    };
    // `shown` is what filePathActive() gives with nothing stored, `fallback` what
    // urlDefaultComposition() gives. The second row shows that the order of names outranks the
    // order of bundles: the host's chronicle wins over the plug-in's still. The third and fourth
    // rows tell the two methods apart: a still on its own is shown, yet there is no default URL.
    const struct {
        std::vector<std::string> plugin, host;
        std::string shown, fallback;  // "bundle/name", or "" for nothing
    } cases[] = {
        {{chronicle, still}, {chronicle, still}, "Plugin/" + chronicle, "Plugin/" + chronicle},
        {{still}, {chronicle}, "Host/" + chronicle, "Host/" + chronicle},
        {{still}, {still}, "Plugin/" + still, ""},
        {{}, {still}, "Host/" + still, ""},
        {{}, {}, "", ""},
    };
    // The main bundle and the class registration outlive a round, so both are put back after the
    // loop. The loop uses EXPECT and not ASSERT, which lets a failed row still reach that
    // restoring code.
    const auto previousMain = foundation::NSBundle::mainBundle();
    int round = 0;
    for (const auto& c : cases) {
        const std::string tag = std::to_string(++round);
        const std::string plugin = bundleHolding("Plugin" + tag, c.plugin),
                          host = bundleHolding("Host" + tag, c.host);
        foundation::NSBundle::registerBundleForClass("OrvexView",
                                                     foundation::NSBundle::bundleWithPath(plugin));
        foundation::NSBundle::setMainBundle(foundation::NSBundle::bundleWithPath(host));
        // Turns a row's short form into a full path for this round. In round 1, "Plugin/Cover Art
        // Still" becomes the home path followed by "/Plugin1/Contents/Resources/Cover Art
        // Still.qtz".
        const auto expected = [&](const std::string& which) {
            if (which.empty()) return std::string("<none>");
            const auto slash = which.find('/');
            return env.home.path() + "/" + which.substr(0, slash) + tag + "/Contents/Resources/" +
                   which.substr(slash + 1) + ".qtz";
        };
        auto view = env.makeView();
        SCOPED_TRACE(tag);
        EXPECT_EQ(view->filePathActive().value_or("<none>"), expected(c.shown));
        auto url = view->urlDefaultComposition();
        EXPECT_EQ(url ? url->path() : "<none>", expected(c.fallback));
    }
    foundation::NSBundle::setMainBundle(previousMain);
    foundation::NSBundle::registerBundleForClass("OrvexView",
                                                 foundation::NSBundle::bundleWithPath(ORVEX_BUNDLE_DIR));
}

// Before 10.14 the bookmark fallback loads into the composition view it has; from 10.14 on it builds a
// new one first.
TEST(OrvexViewCompositionFiles, TheBookmarkFallbackReplacesTheCompositionViewOnlyFrom10_14) {
    for (const auto& [version, replaced] : {std::pair{"10.13", false}, std::pair{"14.0", true}}) {
        SCOPED_TRACE(version);
        PluginEnvironment env(version);
        storeList(env, {"/nowhere/Gone.qtz"}, "/nowhere/Gone.qtz");
        auto view = env.makeView();
        // Taken before runDue(), because the load that may replace the composition view is still
        // waiting there.
        auto before = view->viewQuartzComposition();
        env.run.runDue();
        EXPECT_EQ(view->viewQuartzComposition() != before, replaced);
        EXPECT_EQ(loadedFileName(view), kChronicle);
        EXPECT_EQ(view->viewQuartzComposition()->superview(), view);
        // Applies to 14.0 only, where the old view must have left its superview. On 10.13 `before`
        // is still the current view and stays attached, so `replaced` switches the check off.
        EXPECT_FALSE(before->superview() && replaced);
    }
}

TEST(OrvexViewCompositionFiles, RandomModeDrawsFromTwoOrMoreFilesOnly) {
    PluginEnvironment env;
    env.defaults()->setBool(true, "Use Random Screen Saver");
    storeList(env, {"/a/One.qtz"}, "/a/Other.qtz");
    // The draw happens while the view is made, so the stored path can be checked without running
    // the loop. With a single file in the list nothing is drawn, and the path stays even though
    // the list does not hold it.
    env.makeView();
    EXPECT_EQ(env.defaults()->objectForKey("Active File Path"), Value("/a/Other.qtz"));

    std::set<std::string> drawn;
    storeList(env, {"/a/One.qtz", "/a/Two.qtz", "/a/Three.qtz"}, "/a/Other.qtz");
    // If each of the three files is equally likely, the chance that 60 draws miss one is about 3 *
    // (2/3)^60, below one in a billion. The comparison after the loop also proves that
    // "/a/Other.qtz", which is off the list, never remains active.
    for (int i = 0; i < 60; ++i) {
        env.makeView();
        drawn.insert(*env.defaults()->objectForKey("Active File Path").string());
    }
    EXPECT_EQ(drawn, (std::set<std::string>{"/a/One.qtz", "/a/Two.qtz", "/a/Three.qtz"}));

    env.defaults()->setBool(false, "Use Random Screen Saver");
    // Two files would be enough for a draw, so the unchanged path below is due to the switch
    // alone.
    storeList(env, {"/a/One.qtz", "/a/Two.qtz"}, "/a/Other.qtz");
    env.makeView();
    EXPECT_EQ(env.defaults()->objectForKey("Active File Path"), Value("/a/Other.qtz"));
}

TEST(OrvexViewCompositionFiles, RandomModeDrawsOnlyTheEntriesTheSheetLists) {
    PluginEnvironment env;
    env.defaults()->setBool(true, "Use Random Screen Saver");
    // Entries that are not texts are no files: with one text among them there is nothing to draw.
    env.defaults()->setObject(Value(Value::Array{Value("/a/One.qtz"), Value(42)}), "Files Paths");
    env.defaults()->setObject(Value("/a/Other.qtz"), "Active File Path");
    env.makeView();
    EXPECT_EQ(env.defaults()->objectForKey("Active File Path"), Value("/a/Other.qtz"));

    // Five entries but two texts: the threshold of two and the draw itself both have to work on
    // the texts, not on the raw array.
    env.defaults()->setObject(Value(Value::Array{Value(7), Value("/a/One.qtz"), Value(Value::Dictionary{}),
                                                 Value("/a/Two.qtz"), Value(true)}),
                              "Files Paths");
    std::set<std::string> drawn;
    for (int i = 0; i < 60; ++i) {
        env.makeView();
        const Value active = env.defaults()->objectForKey("Active File Path");
        // Stops the test before the dereference below if a draw ever stored one of the entries
        // that are not texts.
        ASSERT_TRUE(active.string()) << active.description();
        drawn.insert(*active.string());
    }
    EXPECT_EQ(drawn, (std::set<std::string>{"/a/One.qtz", "/a/Two.qtz"}));
}

TEST(OrvexViewCompositionFiles, LoadsTheActiveFileDirectly) {
    PluginEnvironment env;
    std::string path =
        env.makeComposition("Still.qtz", PluginEnvironment::builtInComposition("Cover Art Still"));
    storeList(env, {path}, path);
    auto view = env.makeView();
    env.run.runDue();
    EXPECT_EQ(loadedFileName(view), "Still.qtz");
    // The flag stays false after a direct load. It is true after the built-in fallback and after a
    // load through a bookmark, as the tests below show, so it does not tell whether a file is on
    // screen.
    EXPECT_FALSE(view->isFileLoaded());
    ASSERT_TRUE(view->loadedURL());
    EXPECT_EQ(view->loadedURL()->path(), path);
    EXPECT_TRUE(env.logs.logLines().empty());
}

TEST(OrvexViewCompositionFiles, MissingFileWithoutBookmarkFallsBackOncePerLoadAttempt) {
    PluginEnvironment env;
    storeList(env, {"/nowhere/Gone.qtz"}, "/nowhere/Gone.qtz");
    auto view = env.makeView();
    env.run.runDue();
    EXPECT_EQ(env.logs.countLog("Ozk Sandbox failure (null)"), 1u);
    EXPECT_EQ(loadedFileName(view), kChronicle);
    EXPECT_TRUE(view->isFileLoaded());
    // Inert until the next reload.
    view->loadFile();
    EXPECT_EQ(env.logs.countLog("Ozk Sandbox failure (null)"), 1u);
    view->reloadFile();
    // A reload needs 0.03 + 0.1 + 0.1 = 0.23 s on the manual clock before it loads, so 0.3 s
    // covers it.
    env.run.advance(0.3);
    EXPECT_EQ(env.logs.countLog("Ozk Sandbox failure (null)"), 2u);
    EXPECT_EQ(loadedFileName(view), kChronicle);
    // The user's settings stay as they were.
    EXPECT_EQ(env.defaults()->objectForKey("Active File Path"), Value("/nowhere/Gone.qtz"));
}

// "Is RSS Visualizer" says what the active file publishes: only the composition loaded from that file
// (directly or through its bookmark) may decide it, never a built-in one shown in its place.
TEST(OrvexViewCompositionFiles, OnlyTheActiveFilesOwnCompositionDecidesItsFeedFlag) {
    const std::string feed = PluginEnvironment::fixture("compositions/FeedHeadlines.qtz");
    // An empty `flag` means that nothing was ever stored for the item, which is not the same as a
    // stored false: a composition shown in place of the active file must not write even a no.
    const struct Case {
        const char* what;
        // Stores the list and the active path; answers the active file's name.
        std::function<std::string(PluginEnvironment&)> setUp;
        std::optional<bool> flag;
        std::size_t fallbacks;     // "Ozk Sandbox failure" lines
        std::size_t loadFailures;  // "cannot load" lines
    } cases[] = {
        {"a missing file without a bookmark",
         [](PluginEnvironment& env) {
             const std::string gone = env.home.path() + "/Compositions/Clock.qtz";
             storeList(env, {gone}, gone);
             return std::string("Clock.qtz");
         },
         std::nullopt, 1, 1},
        {"a file that is no composition",
         [](PluginEnvironment& env) {
             const std::string path = env.makeComposition(
                 "Clock.qtz", PluginEnvironment::fixture("compositions/NotAComposition.qtz"));
             storeList(env, {path}, path);
             return std::string("Clock.qtz");
         },
         std::nullopt, 1, 1},
        {"an active path while the list is empty",
         [](PluginEnvironment& env) {
             storeList(env, {}, env.home.path() + "/Compositions/Clock.qtz");
             return std::string("Clock.qtz");
         },
         std::nullopt, 0, 0},
        {"no active file after the last removal",
         [](PluginEnvironment& env) {
             storeList(env, {env.home.path() + "/Compositions/Clock.qtz"}, "");
             return std::string("/");
         },
         std::nullopt, 0, 0},
        {"a moved feed composition reopened through its bookmark",
         [&feed](PluginEnvironment& env) {
             const std::string path = env.makeComposition("News.qtz", feed);
             // The order matters: the bookmark is made while the file is still at `path`, and the
             // rename comes last, so the stored path leads nowhere and only the bookmark finds the
             // file.
             storeBookmark(path);
             storeList(env, {path}, path);
             std::filesystem::rename(path, env.home.path() + "/Moved.qtz");
             return std::string("News.qtz");
         },
         // The flag it stores asks for a reload, which opens it through its bookmark again.
         true, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PluginEnvironment env("10.13");
        // setUp has to run before makeView(), since it stores the list and the active path that
        // the view's first load uses.
        const OrvexItem item(c.setUp(env));
        auto view = env.makeView();
        env.run.runDue();
        env.run.advance(1.0);  // a reload the feed update asked for would have run by now
        EXPECT_EQ(item.bool_(OrvexItem::Key::isRSSVisualizer), c.flag);
        EXPECT_EQ(countLogContaining(env, "Ozk Sandbox failure"), c.fallbacks);
        EXPECT_EQ(countLogContaining(env, "cannot load"), c.loadFailures);

        view->configureSheet();
        env.run.runDue();
        // The sheet lets the feed address be edited only for a stored yes; a flag that was never
        // stored counts as no.
        EXPECT_EQ(view->preferencesWC()->rssURLTextField()->isEnabled(), c.flag.value_or(false));
    }
}

TEST(OrvexViewCompositionFiles, ANewActiveFileIsNotJudgedByTheCompositionStillShown) {
    PluginEnvironment env("10.13");
    const std::string shown =
        env.makeComposition("News.qtz", PluginEnvironment::fixture("compositions/FeedHeadlines.qtz"));
    const std::string added =
        env.makeComposition("Plain.qtz", PluginEnvironment::fixture("compositions/SquareArtwork.qtz"));
    storeList(env, {shown}, shown);
    auto view = env.makeView();
    env.run.runDue();
    env.run.advance(1.0);
    ASSERT_EQ(OrvexItem("News.qtz").bool_(OrvexItem::Key::isRSSVisualizer), true);

    // The sheet made another file active and has not told the view yet (it does when it closes).
    storeList(env, {shown, added}, added);
    // Kept so that the last check can tell whether a reload has replaced the composition view in
    // the meantime.
    auto composition = view->viewQuartzComposition();
    // At this point the active path names Plain.qtz while News.qtz is on screen. Judging by the
    // screen would mark Plain.qtz as a feed composition, and judging News.qtz anew could change
    // its flag; neither may happen.
    view->updateFeedInputs();
    env.run.advance(1.0);
    EXPECT_EQ(OrvexItem("Plain.qtz").bool_(OrvexItem::Key::isRSSVisualizer), std::nullopt);
    EXPECT_EQ(OrvexItem("News.qtz").bool_(OrvexItem::Key::isRSSVisualizer), true);
    EXPECT_EQ(view->viewQuartzComposition(), composition) << "nothing asked for a reload";
}

TEST(OrvexViewCompositionFiles, MovedFileOpensThroughItsBookmarkUntilTheNextReload) {
    PluginEnvironment env;
    std::string path =
        env.makeComposition("Still.qtz", PluginEnvironment::builtInComposition("Cover Art Still"));
    storeBookmark(path);
    storeList(env, {path}, path);
    std::string moved = env.home.path() + "/Moved.qtz";
    std::filesystem::rename(path, moved);

    auto view = env.makeView();
    env.run.runDue();
    ASSERT_TRUE(view->loadedURL());
    EXPECT_EQ(view->loadedURL()->path(), moved);
    EXPECT_EQ(loadedFileName(view), "Moved.qtz");
    EXPECT_TRUE(view->isFileLoaded());
    // Access to the bookmarked file stays open as long as its composition is shown.
    EXPECT_EQ(foundation::NSURL::openSecurityScopedAccessCount(), 1);
    for (const auto& line : env.logs.logLines())
        EXPECT_EQ(line.find("Ozk Sandbox failure"), std::string::npos);

    view->reloadFile();
    // reloadFile() gives the access back at once, before the clock moves. The reload then opens it
    // again, so the count returns to 1 and does not grow with each reload.
    EXPECT_EQ(foundation::NSURL::openSecurityScopedAccessCount(), 0);
    env.run.advance(0.3);
    EXPECT_EQ(foundation::NSURL::openSecurityScopedAccessCount(), 1);
    EXPECT_EQ(loadedFileName(view), "Moved.qtz");
}

TEST(OrvexViewCompositionFiles, ReloadDiscardsTheViewAfter30msBuildsOneAfter100msAndLoadsAfter100msMore) {
    PluginEnvironment env;
    auto view = env.makeView();
    env.run.runDue();
    auto first = view->viewQuartzComposition();
    ASSERT_TRUE(first && first->isLoaded());

    view->reloadFile();
    EXPECT_TRUE(first->isPausedRendering() || !first->isRendering());
    EXPECT_FALSE(first->autostartsRendering());
    // Each delay is tested from both sides: 29 ms is too early for the discard, 30 ms is due.
    env.run.advance(0.029);
    EXPECT_EQ(view->viewQuartzComposition(), first);
    env.run.advance(0.001);
    EXPECT_FALSE(view->viewQuartzComposition());
    EXPECT_FALSE(first->superview());

    // Now at 129 ms, still without a composition view. The next millisecond builds one at 130 ms,
    // but neither loads nor attaches it.
    env.run.advance(0.099);
    EXPECT_FALSE(view->viewQuartzComposition());
    env.run.advance(0.001);
    auto second = view->viewQuartzComposition();
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->isLoaded());
    EXPECT_FALSE(second->superview());

    // Now at 229 ms. Loading and attaching to the view both come at 230 ms, so an empty
    // composition view is never seen attached here.
    env.run.advance(0.099);
    EXPECT_FALSE(second->isLoaded());
    env.run.advance(0.001);
    EXPECT_TRUE(second->isLoaded());
    EXPECT_EQ(second->superview(), view);
    EXPECT_EQ(loadedFileName(view), kChronicle);
}

}  // namespace
