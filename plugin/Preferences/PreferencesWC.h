#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "appkit/NSTableViewDataSource.h"
#include "appkit/NSTableViewDelegate.h"
#include "appkit/NSWindowController.h"
#include "foundation/Value.h"
#include "screensaver/ScreenSaverDefaults.h"

namespace appkit {
class NSButton;
class NSEvent;
class NSSearchField;
class NSTableView;
class NSTextField;
class NSWindow;
}  // namespace appkit
namespace foundation {
class NSURL;
}

// The configure sheet's controller: the composition list with its search, adding, removal and
// "Show in Finder", random mode, the version label, the music-apps notice, the compositions web page
// and the feed address of the active composition (PreferencesWC+FeedField.cpp). Every change is
// written to the settings at once. The sheet reaches the view only as its window's delegate.
//
// Made with initWithWindowNibName("PreferencesWC"); the nib is loaded when window() is first called.
class PreferencesWC : public appkit::NSWindowController,
                      public appkit::NSTableViewDataSource,
                      public appkit::NSTableViewDelegate {
public:
    static std::shared_ptr<PreferencesWC> initWithWindowNibName(const std::string& nibName);

    // True on macOS 10.14 and later: the companion application, not the music bridge, feeds the track.
    static bool isCatalinaHTTPAPIFixEnabled();

    // Outlets (connected by the nib).
    std::shared_ptr<appkit::NSSearchField> searchfield() const { return searchfield_; }
    std::shared_ptr<appkit::NSTableView> tableviewQuartzCompositions() const {
        return tableviewQuartzCompositions_;
    }
    std::shared_ptr<appkit::NSTextField> labelVersion() const { return labelVersion_; }
    std::shared_ptr<appkit::NSButton> checkboxUseRandomScreenSaver() const {
        return checkboxUseRandomScreenSaver_;
    }
    std::shared_ptr<appkit::NSTextField> labelMusicAppsSupport() const { return labelMusicAppsSupport_; }
    std::shared_ptr<appkit::NSTextField> rssURLLabel() const { return rssURLLabel_; }
    std::shared_ptr<appkit::NSTextField> rssURLTextField() const { return rssURLTextField_; }

    // Window life and refresh.
    void windowDidLoad() override;
    void updateView();
    void checkDefaults();
    std::string className() const override { return "PreferencesWC"; }

    // Actions.
    void checkboxUseRandomScreenSaver(const std::shared_ptr<foundation::NSObject>& sender);
    void buttonOK(const std::shared_ptr<foundation::NSObject>& sender);
    void buttonCancel(const std::shared_ptr<foundation::NSObject>& sender);
    void webpageQuartzComps(const std::shared_ptr<foundation::NSObject>& sender);
    void openVistrelQuartzWebpage();
    void loadDefaults(const std::shared_ptr<foundation::NSObject>& sender);

    // Settings.
    std::shared_ptr<screensaver::ScreenSaverDefaults> screensaverDefaults() const;
    std::optional<std::string> filePathActive() const;
    void setFilePathActive(const std::string& path);
    // The stored list; entries that are not texts are left out.
    std::vector<std::string> filesPaths() const;
    // The list as stored, every entry kept: a write changes only the entries it means to change.
    foundation::Value::Array storedFilesPaths() const;
    void setFilesPaths(foundation::Value::Array list);
    void saveData();

    // Hand-off to the view.
    void delegateNotifyFileDidChange();
    void fileDidChange();

    // The composition list.
    void load();
    void updateData();
    void filterFilesList();
    long numberOfRowsInTableView(appkit::NSTableView& tableView) override;
    foundation::Value tableView(appkit::NSTableView& tableView,
                                const std::shared_ptr<appkit::NSTableColumn>& column, long row) override;
    void updateTableView();
    void updateSelection();
    void tableViewSelectionDidChange(const foundation::Value& notification) override;
    void searchFieldDidChange(const std::shared_ptr<foundation::NSObject>& sender);
    void quartzAddFile(const std::shared_ptr<foundation::NSObject>& sender);
    void addFile();
    void openPanelDidOpenFiles(const std::vector<std::shared_ptr<foundation::NSURL>>& urls);
    void quartzRemoveFile(const std::shared_ptr<foundation::NSObject>& sender);
    void keyDown(const appkit::NSEvent& event) override;
    void menuRemoveFile(const std::shared_ptr<foundation::NSObject>& sender);
    void removeFile();
    void showInFinder(const std::shared_ptr<foundation::NSObject>& sender);
    // The row of the active composition among the shown rows; -1 when it is not shown.
    long fileIndex() const { return fileIndex_; }
    const std::vector<std::string>& filteredFilesList() const { return filteredFilesList_; }

    // Feed-address field (PreferencesWC+FeedField.cpp).
    void updateFeedField();
    void textFieldRSSFeedURL(const std::shared_ptr<foundation::NSObject>& sender);

    // Actions and outlets by name, as the nib connects them.
    bool tryToPerform(const std::string& action,
                      const std::shared_ptr<foundation::NSObject>& sender) override;
    bool setValue(const foundation::Value& value, const std::string& key) override;

private:
    std::shared_ptr<PreferencesWC> self();
    // The shown path of a row the table's last click hit, or nothing for the empty area.
    std::optional<std::string> clickedPath() const;

    std::shared_ptr<appkit::NSSearchField> searchfield_;
    std::shared_ptr<appkit::NSTableView> tableviewQuartzCompositions_;
    std::shared_ptr<appkit::NSTextField> labelVersion_;
    std::shared_ptr<appkit::NSButton> checkboxUseRandomScreenSaver_;
    std::shared_ptr<appkit::NSTextField> labelMusicAppsSupport_;
    long fileIndex_ = -1;
    std::vector<std::string> filteredFilesList_;
    std::shared_ptr<appkit::NSTextField> rssURLLabel_;
    std::shared_ptr<appkit::NSTextField> rssURLTextField_;
};
