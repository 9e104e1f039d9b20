/*
 * Reads and writes one composition's settings straight through the screen saver's defaults domain.
 * The typed accessors go through data and setData, which build the stored key with keyID. A write
 * needs a later saveData to be synchronised.
 */
#include "Model/OrvexItem.h"

#include "Model/Settings.h"

std::string OrvexItem::rawValue(Key key) {
    // These texts are part of the stored keys; changing one leaves the values already saved under
    // the old key unread.
    switch (key) {
        case Key::isRSSVisualizer:
            return "Is RSS Visualizer";
        case Key::rssURL:
            return "RSS URL";
    }
    return {};
}

OrvexItem::OrvexItem(std::string filename) : filename_(std::move(filename)) {}

std::shared_ptr<screensaver::ScreenSaverDefaults> OrvexItem::screenSaverDefaults() const {
    return Settings::shared().screenSaverDefaults();
}

void OrvexItem::saveData() const {
    screenSaverDefaults()->synchronize();
}

std::string OrvexItem::keyID(Key key) const {
    // "Clock.qtz" and rssURL give "Clock.qtz: RSS URL". Files of the same name in different
    // folders share their settings.
    return filename_ + ": " + rawValue(key);
}

foundation::Value OrvexItem::data(Key key) const {
    return screenSaverDefaults()->objectForKey(keyID(key));
}

std::optional<bool> OrvexItem::bool_(Key key) const {
    return data(key).boolean();
}

std::optional<std::string> OrvexItem::string(Key key) const {
    return data(key).string();
}

void OrvexItem::setData(const foundation::Value& value, Key key) const {
    screenSaverDefaults()->setObject(value, keyID(key));
}

bool OrvexItem::isRSSVisualizer() const {
    // An absent flag, or a value of another kind, counts as false.
    return bool_(Key::isRSSVisualizer).value_or(false);
}

void OrvexItem::setIsRSSVisualizer(bool value) const {
    setData(value, Key::isRSSVisualizer);
}

std::optional<std::string> OrvexItem::rssFeedURL() const {
    return string(Key::rssURL);
}

void OrvexItem::setRssFeedURL(const std::optional<std::string>& value) const {
    setData(value ? foundation::Value(*value) : foundation::Value(), Key::rssURL);
}
