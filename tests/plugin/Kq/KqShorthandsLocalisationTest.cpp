/*
 * Checks how texts are looked up in a string table and how a walk over a view tree replaces the
 * texts, placeholders and tool tips it finds. The fixture writes a French table into a temporary
 * bundle and makes it the main bundle, so expected texts come from that table or, without an
 * entry, from the key or the designed text. An identifier can supply the key and can also ask for
 * the item to be resized. Time comes from a hand-driven clock, which makes the logged duration
 * exact.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Kq/Classes/KqShorthands.h"
#include "appkit/NSButton.h"
#include "appkit/NSCell.h"
#include "appkit/NSMenuItem.h"
#include "appkit/NSPopUpButton.h"
#include "appkit/NSTableColumn.h"
#include "appkit/NSTableView.h"
#include "appkit/NSTextField.h"
#include "foundation/NSBundle.h"
#include "support/LogCapture.h"
#include "support/ManualRunLoop.h"
#include "support/TemporaryHome.h"
#include "support/UserLocale.h"

using appkit::NSMakeRect;

namespace {

// The host's bundle with a French string table, and the user's locale French, for one test.
class LocalisationFixture : public ::testing::Test {
protected:
    orvex::test::TemporaryHome home;
    orvex::test::UserLocale locale{"fr_FR"};
    orvex::test::ManualRunLoop runLoop;
    orvex::test::LogCapture log;
    // Read while the members are initialised, before the constructor's body replaces the main
    // bundle; otherwise the destructor would put back the temporary one.
    std::shared_ptr<foundation::NSBundle> previous = foundation::NSBundle::mainBundle();

    LocalisationFixture() {
        const std::string folder = home.path() + "/Host";
        std::filesystem::create_directories(folder + "/Contents/Resources/fr.lproj");
        // The stream is a temporary and closes at the end of this statement, so the table is
        // complete on disk before the bundle is opened.
        std::ofstream(folder + "/Contents/Resources/fr.lproj/Localizable.strings") << R"(
/* Texts of the settings window. */
"title.lsk" = "Réglages";
"title.lsk.tooltip" = "Le titre";
"save.lskf" = "Enregistrer les réglages";
"Close" = "Fermer";
"Help text" = "Texte d'aide";
"Search" = "Rechercher";
"prefs-col-name" = "Nom";
"prefs-col-name.tooltip" = "Le nom";
"col.lsk" = "Durée";
"red.lsk" = "Rouge";
"Green" = "Vert";
"%@ files in %@" = "%@ fichiers dans %@";
"%d files" = "%@ fichiers";
"Root" = "Racine";
"Inside" = "Dedans";
)";
        foundation::NSBundle::setMainBundle(foundation::NSBundle::bundleWithPath(folder));
    }
    // Runs before the members are destroyed, so the main bundle no longer points into the
    // temporary folder when that goes.
    ~LocalisationFixture() override { foundation::NSBundle::setMainBundle(previous); }

    // Returns the child with its own type, so a test can create, attach and keep it in one line.
    template <class T>
    static std::shared_ptr<T> add(appkit::NSView& parent, std::shared_ptr<T> child) {
        parent.addSubview(child);
        return child;
    }
    static std::shared_ptr<appkit::NSTextField> field(const std::string& identifier,
                                                      const std::string& text) {
        auto f = std::make_shared<appkit::NSTextField>(NSMakeRect(0, 0, 100, 20));
        f->setIdentifier(identifier);
        f->setStringValue(text);
        return f;
    }
};

using KqShorthandsLocalisationTest = LocalisationFixture;

TEST_F(KqShorthandsLocalisationTest, TextsAreLookedUpAndFilledInAsFormats) {
    EXPECT_EQ("Fermer", kq::localized("Close"));
    EXPECT_EQ("Fermer", kq::localize("Close", "the button that closes"));
    EXPECT_EQ("Unknown", kq::localizedValue("Unknown"));
    // The key is the format with its placeholders still in it; the arguments go in after the
    // lookup.
    EXPECT_EQ("3 fichiers dans Musique", kq::localizeWithArguments("%@ files in %@", {"3", "Musique"}));
    // The translated "%@" has an integer to fill: refused, and the untranslated format is used.
    EXPECT_EQ("3 files", kq::formatLocalizedWithArguments("%d files", {3}));
    // The one line comes from the refused translation, so falling back is not silent.
    EXPECT_EQ(1u, log.logLines().size());
    EXPECT_EQ("%d files", kq::formatWithArguments("%d files", {"three"}));  // refused: left as it is
    EXPECT_EQ("7 of 3.5 for x", kq::format("%@ of %@ for %@", 7, 3.5, "x"));
    EXPECT_EQ("%d", kq::format("%d", 3));  // only object placeholders take values
}

// An identifier ending in ".lsk" or ".lskf" is itself the key, marker included, and loses the
// marker afterwards. One of exactly three parts joined by hyphens is a key too and stays as it is.
// Everything else is looked up by its present text.
TEST_F(KqShorthandsLocalisationTest, TheWalkKeysItemsByTheirMarkedIdentifiersElseTheirTexts) {
    auto root = std::make_shared<appkit::NSView>(NSMakeRect(0, 0, 400, 300));
    root->setIdentifier("Root.lsk");
    root->setToolTip("Root");
    auto title = add(*root, field("title.lsk", "Settings"));
    auto missing = add(*root, field("missing.lsk", "Original"));
    // Nothing stands before the marker, so there is no key in it: the text "Close" is used, and
    // the identifier ends up empty.
    auto onlySizing = add(*root, field(".lskf", "Close"));
    auto threeParts = add(*root, field("prefs-col-name", "Name"));
    // Two parts, and four in the next field, are ordinary identifiers, so these two go by their
    // text.
    auto twoParts = add(*root, field("a-b", "Close"));
    auto fourParts = add(*root, field("a-b-c-d", "Close"));
    // A plain view has no text of its own but is still entered, which is how the field inside it
    // gets translated.
    auto box = add(*root, std::make_shared<appkit::NSView>(NSMakeRect(0, 0, 50, 50)));
    auto inside = add(*box, field("", "Inside"));
    auto button = add(*root, std::make_shared<appkit::NSButton>(NSMakeRect(0, 0, 400, 30)));
    button->setTitle("Close");
    auto insideButton = add(*button, field("", "Inside"));

    kq::localizeView(*root);
    EXPECT_EQ("Root", root->toolTip());  // the root keeps its own texts
    EXPECT_EQ("Root.lsk", root->identifier());
    EXPECT_EQ("Réglages", title->stringValue());
    EXPECT_EQ("title", title->identifier());
    // The tool tip has its own entry, under the same key with ".tooltip" added.
    EXPECT_EQ("Le titre", title->toolTip());
    EXPECT_EQ("missing.lsk", missing->stringValue());  // no entry: the key, marker and all
    EXPECT_EQ("missing", missing->identifier());
    EXPECT_EQ("Fermer", onlySizing->stringValue());
    EXPECT_EQ("", onlySizing->identifier());
    EXPECT_EQ("Nom", threeParts->stringValue());
    EXPECT_EQ("prefs-col-name", threeParts->identifier());
    EXPECT_EQ("Fermer", twoParts->stringValue());
    EXPECT_EQ("a-b", twoParts->identifier());
    EXPECT_EQ("Fermer", fourParts->stringValue());
    EXPECT_EQ("a-b-c-d", fourParts->identifier());
    EXPECT_EQ("Dedans", inside->stringValue());
    EXPECT_EQ("Fermer", button->title());
    EXPECT_EQ("Inside", insideButton->stringValue());  // a button's descendants are not visited

    // A second pass finds the markers gone and keys the items by their translated texts.
    kq::localizeView(*root);
    // "Réglages" is not a key in the table, so a text looked up by itself stays as it is.
    EXPECT_EQ("Réglages", title->stringValue());
    // This identifier had no marker to lose, so it is still the key and gives the same entry
    // again.
    EXPECT_EQ("Nom", threeParts->stringValue());
}

TEST_F(KqShorthandsLocalisationTest, PlaceholdersAndToolTipsChangeOnlyForEntries) {
    auto root = std::make_shared<appkit::NSView>();
    auto keyed = add(*root, field("title.lsk", ""));
    keyed->setPlaceholderString("Designed");
    auto keyedWithoutTip = add(*root, field("missing.lsk", ""));
    keyedWithoutTip->setPlaceholderString("Designed");
    auto unkeyed = add(*root, field("", "Close"));
    unkeyed->setPlaceholderString("Search");
    unkeyed->setToolTip("Help text");
    auto plain = add(*root, std::make_shared<appkit::NSView>());
    auto untranslatedTip = add(*root, std::make_shared<appkit::NSView>());
    untranslatedTip->setToolTip("No entry");
    kq::localizeView(*root);
    // A keyed field takes its placeholder from the tool-tip entry, "title.lsk.tooltip", not from
    // the text entry.
    EXPECT_EQ("Le titre", keyed->placeholderString());
    EXPECT_EQ("Designed", keyedWithoutTip->placeholderString());  // no entry: the designed one stays
    EXPECT_EQ("", keyedWithoutTip->toolTip());
    // Without a key in the identifier, the placeholder and the tool tip each serve as their own
    // key.
    EXPECT_EQ("Rechercher", unkeyed->placeholderString());
    EXPECT_EQ("Texte d'aide", unkeyed->toolTip());
    EXPECT_EQ("", plain->toolTip());
    // A tool tip without an entry keeps its text, unlike a marked item's main text, which turns
    // into the key.
    EXPECT_EQ("No entry", untranslatedTip->toolTip());
}

class CountingButton : public appkit::NSButton {
public:
    using NSButton::NSButton;
    int sized = 0;
    // Counts the call and still does the real sizing, because the test also compares the resulting
    // frame.
    void sizeToFit() override {
        ++sized;
        NSButton::sizeToFit();
    }
};

TEST_F(KqShorthandsLocalisationTest, ButtonsAreSizedWhenMarkedOrTooNarrow) {
    struct Case {
        const char* identifier;
        double width;
        int sized;
    };
    // The marker and the lack of width each cause a call of their own, so a button with both is
    // sized twice.
    const Case cases[] = {
        {"save.lskf", 1000, 1},  // marked
        {"save.lskf", 10, 2},    // marked and narrower than its text
        {"", 10, 1},             // narrower only
        {"", 1000, 0},
    };
    for (const auto& c : cases) {
        auto root = std::make_shared<appkit::NSView>();
        auto button = add(*root, std::make_shared<CountingButton>(NSMakeRect(5, 6, c.width, 30)));
        button->setIdentifier(c.identifier);
        button->setTitle("Close");
        kq::localizeView(*root);
        EXPECT_EQ(c.sized, button->sized) << c.identifier << " " << c.width;
        if (c.sized) {
            // The whole size follows the cell, so the height of 30 changes too, while the origin
            // stays at (5, 6).
            EXPECT_EQ(button->cell()->cellSize(), button->frame().size);
            EXPECT_EQ((appkit::NSPoint{5, 6}), button->frame().origin);
        }
    }
    auto root = std::make_shared<appkit::NSView>();
    auto sizedField = add(*root, field("save.lskf", ""));
    kq::localizeView(*root);
    EXPECT_EQ("Enregistrer les réglages", sizedField->stringValue());
    // The frame fits the French text, so the field has to be sized after its text is set; sizing
    // first would measure the empty string.
    EXPECT_EQ(sizedField->cell()->cellSize(), sizedField->frame().size);
}

TEST_F(KqShorthandsLocalisationTest, PopUpItemsAndTableColumnsAreLocalisedWithTheirOwnersToolTip) {
    auto root = std::make_shared<appkit::NSView>();
    auto popup = add(*root, std::make_shared<appkit::NSPopUpButton>(NSMakeRect(0, 0, 100, 24)));
    popup->addItemsWithTitles({"Red", "Green"});
    // Items follow the same key rules as views: this one goes by its marked identifier, "Green" by
    // its title.
    popup->itemAtIndex(0)->setIdentifier("red.lsk");
    popup->setToolTip("Help text");
    auto table = add(*root, std::make_shared<appkit::NSTableView>());
    table->addTableColumn(std::make_shared<appkit::NSTableColumn>("prefs-col-name", "Name"));
    table->addTableColumn(std::make_shared<appkit::NSTableColumn>("col.lsk", "Length"));
    table->addTableColumn(std::make_shared<appkit::NSTableColumn>("plain", "Close"));
    kq::localizeView(*root);
    EXPECT_EQ((std::vector<std::string>{"Rouge", "Vert"}), popup->itemTitles());
    EXPECT_EQ("red", popup->itemAtIndex(0)->identifier());
    EXPECT_EQ("Texte d'aide", popup->toolTip());  // no item's tool-tip key has an entry
    std::vector<std::string> titles;
    for (const auto& column : table->tableColumns()) titles.push_back(column->title());
    EXPECT_EQ((std::vector<std::string>{"Nom", "Durée", "Fermer"}), titles);
    EXPECT_EQ("col", table->tableColumns()[1]->identifier());
    // Columns hand their tool tip to the table. Only "prefs-col-name.tooltip" exists, and the two
    // later columns without an entry must not clear it.
    EXPECT_EQ("Le nom", table->toolTip());  // the last column whose tool-tip key has an entry
}

// Moves the clock on by 0.25 seconds whenever its text is set, so the walk takes a known time
// without waiting.
class SlowField : public appkit::NSTextField {
public:
    SlowField(orvex::test::ManualRunLoop& loop) : loop_(loop) {}
    void setStringValue(const std::string& value) override {
        loop_.clock().setNow(loop_.clock().now() + 0.25);
        NSTextField::setStringValue(value);
    }

private:
    // A reference, so the loop has to outlive the field; it belongs to the fixture, which outlasts
    // the views made in the test's body.
    orvex::test::ManualRunLoop& loop_;
};

TEST_F(KqShorthandsLocalisationTest, TheLoggedWalkPrintsOneStopwatchLapNamedAfterTheViewsType) {
    auto root = std::make_shared<appkit::NSView>();
    add(*root, std::make_shared<SlowField>(runLoop));
    kq::localizeView(*root);
    // The plain walk prints nothing, so the single line counted below comes from the logging one.
    EXPECT_TRUE(log.outputLines().empty());
    kq::localizeViewAndLog(*root);
    ASSERT_EQ(1u, log.outputLines().size());
    // 0,250 means the field's text was set exactly once, even though it is empty. With a single
    // lap the total equals that lap, which is therefore also the longest, and the decimal comma
    // comes from the French locale.
    EXPECT_EQ("\u23F1- 0,250, Lap 1: 0,250 NSView.localizeView(_:)  \U0001F534(max) ", log.outputLines()[0]);
}

}  // namespace
