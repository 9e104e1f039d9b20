#include <gtest/gtest.h>

#include "Model/OrvexItem.h"
#include "Model/Settings.h"
#include "support/PluginEnvironment.h"

namespace {

using foundation::Value;
using orvex::test::PluginEnvironment;

// The active composition's item is named by the stored path's last component, whatever the list holds.
TEST(OrvexItem, TheSelectedItemIsNamedByTheStoredActivePath) {
    PluginEnvironment env;
    const struct {
        Value active;
        std::optional<std::string> name;
    } cases[] = {
        {Value("/music/faces/Clock.qtz"), "Clock.qtz"},
        {Value("/music/Clock.qtz/"), "Clock.qtz"},
        {Value(""), "/"},  // after the last removal: a name no real file can have
        {Value(), std::nullopt},
        {Value(42), std::nullopt},
        {Value(Value::Array{Value("/music/Clock.qtz")}), std::nullopt},
    };
    env.defaults()->setObject(Value(Value::Array{}), "Files Paths");  // not consulted
    for (const auto& c : cases) {
        SCOPED_TRACE(c.active.description());
        env.defaults()->setObject(c.active, "Active File Path");
        auto item = Settings::shared().selectedOrvexItem();
        EXPECT_EQ(item ? std::optional(item->filename()) : std::nullopt, c.name);
    }
}

TEST(OrvexItem, SettingsAreKeyedByFileNameAndANeverStoredFlagIsNothing) {
    PluginEnvironment env;
    const OrvexItem clock("Clock.qtz"), other("Clock.qtz"), removed("/");
    EXPECT_EQ(clock.keyID(OrvexItem::Key::rssURL), "Clock.qtz: RSS URL");
    EXPECT_EQ(clock.keyID(OrvexItem::Key::isRSSVisualizer), "Clock.qtz: Is RSS Visualizer");
    EXPECT_EQ(removed.keyID(OrvexItem::Key::rssURL), "/: RSS URL");

    EXPECT_EQ(clock.bool_(OrvexItem::Key::isRSSVisualizer), std::nullopt);
    env.defaults()->setObject(Value("yes"), "Clock.qtz: Is RSS Visualizer");  // another kind
    EXPECT_EQ(clock.bool_(OrvexItem::Key::isRSSVisualizer), std::nullopt);
    clock.setData(Value(false), OrvexItem::Key::isRSSVisualizer);
    EXPECT_EQ(clock.bool_(OrvexItem::Key::isRSSVisualizer), false);

    // Two files of the same name share their settings; nothing removes them.
    clock.setData(Value("https://feeds.example.invalid/a.xml"), OrvexItem::Key::rssURL);
    EXPECT_EQ(other.string(OrvexItem::Key::rssURL), "https://feeds.example.invalid/a.xml");
    other.setData(Value(), OrvexItem::Key::rssURL);
    EXPECT_EQ(clock.string(OrvexItem::Key::rssURL), std::nullopt);
    EXPECT_TRUE(env.defaults()->objectForKey("Clock.qtz: RSS URL").isNil());
}

}  // namespace
