// The sheet's feed-address field and the track-source switch.
#include "Model/Settings.h"
#include "Preferences/PreferencesWC.h"
#include "appkit/NSColor.h"
#include "appkit/NSTextField.h"
#include "foundation/NSProcessInfo.h"

namespace {

constexpr const char* kFeedToolTip =
    "Download the Vistrel RSS Visualizer Quartz composition to use RSS feeds support";

}  // namespace

// True from macOS 10.14 on; updateView shows the music apps label by it.
bool PreferencesWC::isCatalinaHTTPAPIFixEnabled() {
    return foundation::NSProcessInfo::processInfo().isOperatingSystemAtLeastVersion({10, 14, 0});
}

// The field is enabled when there is an active composition and its stored flag marks it as an RSS
// visualizer; otherwise it is greyed out, with the tooltip still set.
void PreferencesWC::updateFeedField() {
    auto item = Settings::shared().selectedOrvexItem();
    const bool enabled = item && item->bool_(OrvexItem::Key::isRSSVisualizer).value_or(false);
    for (const auto& control : {rssURLLabel_, rssURLTextField_}) {
        if (!control) continue;
        control->setEnabled(enabled);
        control->setToolTip(kFeedToolTip);
    }
    if (rssURLLabel_) {
        rssURLLabel_->setTextColor(enabled ? appkit::NSColor::textColor()
                                           : appkit::NSColor::secondaryLabelColor());
    }
    // The stored address is shown even while the field is disabled; without an item or address the
    // text is emptied.
    if (rssURLTextField_) {
        rssURLTextField_->setStringValue(item ? item->string(OrvexItem::Key::rssURL).value_or("") : "");
    }
}

void PreferencesWC::textFieldRSSFeedURL(const std::shared_ptr<foundation::NSObject>& sender) {
    auto field = rssURLTextField_ ? rssURLTextField_ : std::dynamic_pointer_cast<appkit::NSTextField>(sender);
    if (auto item = Settings::shared().selectedOrvexItem(); item && field) {
        item->setData(foundation::Value(field->stringValue()), OrvexItem::Key::rssURL);
    }
    delegateNotifyFileDidChange();
}
