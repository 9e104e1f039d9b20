#pragma once

#include <memory>
#include <optional>
#include <string>

#include "foundation/Value.h"
#include "screensaver/ScreenSaverDefaults.h"

// One composition file's settings, stored in the module domain under "<file name>: <setting>".
// Items cache nothing: every read goes to the domain.
class OrvexItem {
public:
    enum class Key { isRSSVisualizer, rssURL };
    static std::string rawValue(Key key);

    explicit OrvexItem(std::string filename);
    const std::string& filename() const { return filename_; }

    std::shared_ptr<screensaver::ScreenSaverDefaults> screenSaverDefaults() const;
    void saveData() const;
    // The stored flag, or nothing when absent or of another kind.
    std::optional<bool> bool_(Key key) const;
    std::optional<std::string> string(Key key) const;
    foundation::Value data(Key key) const;
    // Nil removes the setting. Not synchronised.
    void setData(const foundation::Value& value, Key key) const;
    std::string keyID(Key key) const;

    bool isRSSVisualizer() const;
    void setIsRSSVisualizer(bool value) const;
    std::optional<std::string> rssFeedURL() const;
    void setRssFeedURL(const std::optional<std::string>& value) const;

private:
    std::string filename_;
};
