/*
 * Runs the screen saver's settings sheet: a searchable list of composition files, the random
 * checkbox, the version text and the feed field. Controls and actions are reached by text,
 * setValue connecting the outlets and tryToPerform finding the method for a selector. List changes
 * go to the defaults domain first; updateData then rebuilds filteredFilesList_ from it, and
 * updateView refreshes the controls and queues the table reload. That order matters, because the
 * table's rows are indexes into filteredFilesList_. A new selection or a removal is passed on to
 * the view through the window's delegate.
 */
#include "Preferences/PreferencesWC.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "Model/Settings.h"
#include "Model/SettingsKeys.h"
#include "View/OrvexView.h"
#include "appkit/NSApplication.h"
#include "appkit/NSButton.h"
#include "appkit/NSEvent.h"
#include "appkit/NSMenu.h"
#include "appkit/NSMenuItem.h"
#include "appkit/NSOpenPanel.h"
#include "appkit/NSSearchField.h"
#include "appkit/NSTableView.h"
#include "appkit/NSTextField.h"
#include "appkit/NSWindow.h"
#include "appkit/NSWorkspace.h"
#include "foundation/NSBundle.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSString.h"
#include "foundation/NSURL.h"
#include "foundation/NSUserDefaults.h"
#include "foundation/SystemLog.h"

using foundation::Value;

namespace {

// The open panel accepts files of this type.
constexpr const char* kCompositionType = "qtz";
// The host of the maker's compositions page, a key of the plug-in's Info.plist.
constexpr const char* kCompositionsPageHostKey = "OrvexCompositionsPageHost";
constexpr const char* kCompositionsPagePath = "/apps/vistrel/quartz/";

// Found by the name registered at the module's entry point. It may be null, so callers test it
// before reading the Info.plist.
std::shared_ptr<foundation::NSBundle> pluginBundle() {
    return foundation::NSBundle::bundleForClass("PreferencesWC");
}

// A host name with an optional port: the setting can name where the page is, not what is opened.
bool isHostName(const std::string& host) {
    // "localhost:8080" splits at its last colon into the name "localhost" and the port "8080".
    // Without a colon the whole text is the name.
    std::string name = host, port;
    if (auto colon = host.rfind(':'); colon != std::string::npos) {
        name = host.substr(0, colon);
        port = host.substr(colon + 1);
        // The unsigned char parameter matters: isdigit is undefined for negative values, which a
        // plain char can hold.
        const bool digits =
            std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); });
        // A colon must be followed by one to five digits, so "host:" is refused.
        if (port.empty() || port.size() > 5 || !digits) return false;
    }
    // 253 characters for the name and 63 for a label are the limits of DNS.
    if (name.empty() || name.size() > 253) return false;
    std::size_t start = 0;
    // The loop also runs when start equals the length: after the dot in "host." it finds an empty
    // label and refuses the name.
    while (start <= name.size()) {
        std::size_t dot = name.find('.', start);
        std::string label = name.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
        for (unsigned char c : label) {
            // Letters, digits and inner hyphens pass. Characters such as "/", "@", "?" and "#"
            // fail here, so the setting cannot add a path, user name or query to the address built
            // from it.
            if (!std::isalnum(c) && c != '-') return false;
        }
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return true;
}

// Stores the object when it has the outlet's type. Otherwise it answers false and the outlet keeps
// what it held.
template <class Outlet>
bool connectOutlet(std::shared_ptr<Outlet>& outlet, const Value& value) {
    auto object = value.objectAs<Outlet>();
    if (!object) return false;
    outlet = std::move(object);
    return true;
}

}  // namespace

// The controller is made as a shared_ptr because self() depends on that ownership.
std::shared_ptr<PreferencesWC> PreferencesWC::initWithWindowNibName(const std::string& nibName) {
    auto controller = std::make_shared<PreferencesWC>();
    controller->setWindowNibName(nibName);
    return controller;
}

// A shared pointer to this controller, for menu targets and delayed work that must keep it alive.
// It needs an owning shared_ptr, so it cannot be used in a constructor.
std::shared_ptr<PreferencesWC> PreferencesWC::self() {
    return std::static_pointer_cast<PreferencesWC>(
        std::static_pointer_cast<appkit::NSResponder>(shared_from_this()));
}

bool PreferencesWC::tryToPerform(const std::string& action,
                                 const std::shared_ptr<foundation::NSObject>& sender) {
    using Action = void (PreferencesWC::*)(const std::shared_ptr<foundation::NSObject>&);
    // The keys are selector texts and must match those sent by the controls and by the menu built
    // in load(), colon included. A new action needs an entry here or it goes to the base class.
    static const std::map<std::string, Action> actions{
        {"checkboxUseRandomScreenSaver:", &PreferencesWC::checkboxUseRandomScreenSaver},
        {"buttonOK:", &PreferencesWC::buttonOK},
        {"buttonCancel:", &PreferencesWC::buttonCancel},
        {"webpageQuartzComps:", &PreferencesWC::webpageQuartzComps},
        {"loadDefaults:", &PreferencesWC::loadDefaults},
        {"searchFieldDidChange:", &PreferencesWC::searchFieldDidChange},
        {"quartzAddFile:", &PreferencesWC::quartzAddFile},
        {"quartzRemoveFile:", &PreferencesWC::quartzRemoveFile},
        {"menuRemoveFile:", &PreferencesWC::menuRemoveFile},
        {"showInFinder:", &PreferencesWC::showInFinder},
        {"textFieldRSSFeedURL:", &PreferencesWC::textFieldRSSFeedURL},
    };
    auto found = actions.find(action);
    // An unknown selector is left to the base class, whose answer is passed on.
    if (found == actions.end()) return NSWindowController::tryToPerform(action, sender);
    (this->*found->second)(sender);
    return true;
}

// Connects an outlet by its name. A known name with an object of the wrong type answers false and
// does not fall through to the base class.
bool PreferencesWC::setValue(const Value& value, const std::string& key) {
    if (key == "searchfield") return connectOutlet(searchfield_, value);
    if (key == "tableviewQuartzCompositions") return connectOutlet(tableviewQuartzCompositions_, value);
    if (key == "labelVersion") return connectOutlet(labelVersion_, value);
    if (key == "checkboxUseRandomScreenSaver") return connectOutlet(checkboxUseRandomScreenSaver_, value);
    if (key == "labelMusicAppsSupport") return connectOutlet(labelMusicAppsSupport_, value);
    if (key == "rssURLLabel") return connectOutlet(rssURLLabel_, value);
    if (key == "rssURLTextField") return connectOutlet(rssURLTextField_, value);
    return NSWindowController::setValue(value, key);
}

// MARK: Window life and refresh

void PreferencesWC::windowDidLoad() {
    // The base class goes first, then the menu is attached and the list filled; updateView comes
    // last because the reload it queues reads that list.
    NSWindowController::windowDidLoad();
    load();
    updateData();
    updateView();
}

void PreferencesWC::updateView() {
    // Done before the checkbox is set, so that its key exists when it is read.
    checkDefaults();
    if (checkboxUseRandomScreenSaver_) {
        checkboxUseRandomScreenSaver_->setState(screensaverDefaults()->boolForKey(kUseRandomScreenSaver)
                                                    ? appkit::NSControlStateValueOn
                                                    : appkit::NSControlStateValueOff);
    }
    if (labelVersion_) {
        auto bundle = pluginBundle();
        Value shortVersion =
            bundle ? bundle->objectForInfoDictionaryKey("CFBundleShortVersionString") : Value();
        Value build = bundle ? bundle->objectForInfoDictionaryKey("CFBundleVersion") : Value();
        // Version 1.2 with build 34 reads "Version 1.2 (34)".
        labelVersion_->setStringValue(
            foundation::formatObjects("Version %@ (%@)", {shortVersion.description(), build.description()}));
    }
    if (labelMusicAppsSupport_) {
        // Hidden first and shown again from macOS 10.14 on, so the result does not depend on the
        // label's earlier state.
        labelMusicAppsSupport_->setHidden(true);
        if (isCatalinaHTTPAPIFixEnabled()) labelMusicAppsSupport_->setHidden(false);
    }
    // The reload waits for the main run loop, so it does not run inside the table callback that
    // may have led here. The captured pointer keeps the controller alive until then.
    auto controller = self();
    foundation::NSRunLoop::mainRunLoop().schedule(
        0.0, [controller] { controller->updateTableView(); }, this);
    updateFeedField();
}

void PreferencesWC::checkDefaults() {
    auto defaults = screensaverDefaults();
    // Writes false when nothing is stored; a choice already made is left alone.
    if (defaults->objectForKey(kUseRandomScreenSaver).isNil()) {
        defaults->setBool(false, kUseRandomScreenSaver);
    }
}

// MARK: Actions

void PreferencesWC::checkboxUseRandomScreenSaver(const std::shared_ptr<foundation::NSObject>&) {
    saveData();
}

void PreferencesWC::buttonOK(const std::shared_ptr<foundation::NSObject>&) {
    // Saved before the sheet ends, while the checkbox still holds the user's choice.
    saveData();
    appkit::NSApplication::sharedApplication()->endSheet(window());
}

void PreferencesWC::buttonCancel(const std::shared_ptr<foundation::NSObject>&) {
    // Ends the sheet without a save of its own. The checkbox and list actions have saved their
    // changes as they happened.
    appkit::NSApplication::sharedApplication()->endSheet(window());
}

void PreferencesWC::webpageQuartzComps(const std::shared_ptr<foundation::NSObject>&) {
    openVistrelQuartzWebpage();
}

void PreferencesWC::openVistrelQuartzWebpage() {
    auto bundle = pluginBundle();
    Value setting = bundle ? bundle->objectForInfoDictionaryKey(kCompositionsPageHostKey) : Value();
    const std::string* host = setting.stringPtr();
    // A missing setting, one that is no text, or one that is no host name is logged and opens
    // nothing.
    if (!host || !isHostName(*host)) {
        foundation::NSLog("The compositions page host %@ is no host name", {setting.description()});
        return;
    }
    // The scheme and path are fixed here; the setting supplies the host and optional port.
    auto url = foundation::NSURL::URLWithString("http://" + *host + kCompositionsPagePath);
    if (url) appkit::NSWorkspace::sharedWorkspace()->openURL(url);
}

void PreferencesWC::loadDefaults(const std::shared_ptr<foundation::NSObject>&) {}

// MARK: Settings

std::shared_ptr<screensaver::ScreenSaverDefaults> PreferencesWC::screensaverDefaults() const {
    // The plug-in bundle holds this class and Settings alike: one module domain for both.
    return Settings::shared().screenSaverDefaults();
}

// Nothing when no path text is stored; an empty text after the last file was removed. Callers see
// these as two different cases.
std::optional<std::string> PreferencesWC::filePathActive() const {
    return screensaverDefaults()->objectForKey(kActiveFilePath).string();
}

void PreferencesWC::setFilePathActive(const std::string& path) {
    screensaverDefaults()->setObject(Value(path), kActiveFilePath);
    // This also writes the checkbox state, as saveData stores both together.
    saveData();
}

// The entries that are texts, in stored order and with duplicates kept. Use storedFilesPaths when
// the list is to be written back, or the entries left out here would be lost.
std::vector<std::string> PreferencesWC::filesPaths() const {
    std::vector<std::string> paths;
    const Value stored = screensaverDefaults()->objectForKey(kFilesPaths);
    if (const Value::Array* list = stored.array()) {
        for (const Value& entry : *list) {
            if (const std::string* path = entry.stringPtr()) {
                paths.push_back(*path);
            } else {
                foundation::NSLog("Files Paths: %@ is no path and is left out", {entry.description()});
            }
        }
    }
    return paths;
}

// The stored list with entries of any kind, as a copy to edit and hand to setFilesPaths. Empty
// when nothing, or something other than an array, is stored.
Value::Array PreferencesWC::storedFilesPaths() const {
    const Value stored = screensaverDefaults()->objectForKey(kFilesPaths);
    const Value::Array* list = stored.array();
    return list ? *list : Value::Array{};
}

void PreferencesWC::setFilesPaths(Value::Array list) {
    screensaverDefaults()->setObject(Value(std::move(list)), kFilesPaths);
    saveData();
}

void PreferencesWC::saveData() {
    auto defaults = screensaverDefaults();
    // Any state but off counts as on; without a connected checkbox the setting is written as off.
    const bool on = checkboxUseRandomScreenSaver_ &&
                    checkboxUseRandomScreenSaver_->state() != appkit::NSControlStateValueOff;
    defaults->setBool(on, kUseRandomScreenSaver);
    defaults->synchronize();
}

// MARK: Hand-off to the view

void PreferencesWC::delegateNotifyFileDidChange() {
    // Without a window, or with a delegate that is no OrvexView, nobody is told.
    auto sheet = window();
    if (auto view = sheet ? std::dynamic_pointer_cast<OrvexView>(sheet->delegate()) : nullptr) {
        view->fileDidChange();
    }
}

void PreferencesWC::fileDidChange() {}

// MARK: The composition list

void PreferencesWC::load() {
    filteredFilesList_.clear();
    auto menu = std::make_shared<appkit::NSMenu>("Files Menu");
    auto controller = self();
    auto reveal = std::make_shared<appkit::NSMenuItem>("Show in Finder", "showInFinder:", "");
    // An explicit target sends the command to this controller whichever view has the focus.
    reveal->setTarget(controller);
    auto remove = std::make_shared<appkit::NSMenuItem>("Delete", "menuRemoveFile:", "");
    remove->setTarget(controller);
    menu->addItem(reveal);
    menu->addItem(appkit::NSMenuItem::separatorItem());
    menu->addItem(remove);
    if (tableviewQuartzCompositions_) tableviewQuartzCompositions_->setMenu(menu);
}

void PreferencesWC::updateData() {
    filterFilesList();
}

// Rebuilds the shown list from the stored paths and the search text. The table still has its old
// rows until the queued reload, so code that takes a row from it must check the range.
void PreferencesWC::filterFilesList() {
    filteredFilesList_.clear();
    const std::string search = searchfield_ ? searchfield_->stringValue() : "";
    const std::vector<std::string> paths = filesPaths();
    // An empty search shows every path.
    if (search.empty()) {
        filteredFilesList_ = paths;
        return;
    }
    // Both sides are lowercased and the file name alone is compared: "clo" finds
    // "/Comps/Clock.qtz", while "comps" does not.
    const std::string needle = foundation::NSString::lowercaseString(search);
    for (const std::string& path : paths) {
        const std::string name =
            foundation::NSString::lowercaseString(foundation::NSString::lastPathComponent(path));
        if (foundation::NSString::containsString(name, needle)) filteredFilesList_.push_back(path);
    }
}

long PreferencesWC::numberOfRowsInTableView(appkit::NSTableView&) {
    return static_cast<long>(filteredFilesList_.size());
}

Value PreferencesWC::tableView(appkit::NSTableView&, const std::shared_ptr<appkit::NSTableColumn>&,
                               long row) {
    // A row outside the list gives an empty text; the table may ask by an old row count after the
    // list has shrunk.
    if (row < 0 || row >= static_cast<long>(filteredFilesList_.size())) return Value("");
    return Value(foundation::NSString::lastPathComponent(filteredFilesList_[static_cast<std::size_t>(row)]));
}

// The selection follows the reload because its index refers to the new rows.
void PreferencesWC::updateTableView() {
    if (tableviewQuartzCompositions_) tableviewQuartzCompositions_->reloadData();
    updateSelection();
}

void PreferencesWC::updateSelection() {
    // -1 stands for an active path that is missing or hidden by the search. With duplicates the
    // first match is taken.
    fileIndex_ = -1;
    if (auto active = filePathActive()) {
        auto found = std::find(filteredFilesList_.begin(), filteredFilesList_.end(), *active);
        if (found != filteredFilesList_.end()) {
            fileIndex_ = static_cast<long>(found - filteredFilesList_.begin());
        }
    }
    auto table = tableviewQuartzCompositions_;
    if (!table) return;
    // Selecting a row sets off tableViewSelectionDidChange, which queues another refresh. Skipping
    // the row that is already selected ends that cycle.
    if (fileIndex_ >= 0 && fileIndex_ != table->selectedRow()) table->selectRowIndexes({fileIndex_}, false);
    table->scrollRowToVisible(table->selectedRow());
}

void PreferencesWC::tableViewSelectionDidChange(const Value&) {
    const long row = tableviewQuartzCompositions_ ? tableviewQuartzCompositions_->selectedRow() : -1;
    // A cleared selection keeps the active path as it is.
    if (row < 0) return;
    if (row < static_cast<long>(filteredFilesList_.size())) {
        // The path is stored before the view is told, since the view's settings item is derived
        // from the stored path.
        setFilePathActive(filteredFilesList_[static_cast<std::size_t>(row)]);
    }
    delegateNotifyFileDidChange();
    updateView();
}

void PreferencesWC::searchFieldDidChange(const std::shared_ptr<foundation::NSObject>&) {
    // The list is filtered first, so that the queued reload shows the new result.
    updateData();
    updateView();
}

void PreferencesWC::quartzAddFile(const std::shared_ptr<foundation::NSObject>&) {
    addFile();
}

void PreferencesWC::addFile() {
    auto panel = appkit::NSOpenPanel::openPanel();
    panel->setCanChooseFiles(true);
    panel->setCanChooseDirectories(false);
    panel->setAllowsMultipleSelection(true);
    panel->setAllowedFileTypes({kCompositionType});
    // A strong pointer, because the panel's answer arrives after this method has returned.
    auto controller = self();
    // The panel's own handler: it holds the controller and, through the capture, the panel.
    panel->beginWithCompletionHandler(
        [controller, panel](appkit::NSModalResponse) { controller->openPanelDidOpenFiles(panel->URLs()); });
}

// Appends the chosen files to the stored list and makes the last one active. A file that is
// already listed gets a second entry. With no files the sheet is just refreshed.
void PreferencesWC::openPanelDidOpenFiles(const std::vector<std::shared_ptr<foundation::NSURL>>& urls) {
    if (!urls.empty()) {
        // The raw list is extended, so entries that are no paths survive the write.
        Value::Array paths = storedFilesPaths();
        auto standard = foundation::NSUserDefaults::standardUserDefaults();
        for (const auto& url : urls) {
            // Fresh for each file, so one failure is not logged again for the next.
            std::shared_ptr<foundation::NSError> error;
            const Value bookmark = url->bookmarkDataWithOptions(
                foundation::NSURLBookmarkCreationWithSecurityScope |
                    foundation::NSURLBookmarkCreationSecurityScopeAllowOnlyReadAccess,
                &error);
            foundation::NSLog("error %@", {error ? error->description() : ""});
            // The read-only security-scoped bookmark goes to the standard defaults under the
            // file's path, apart from the module's domain; such a bookmark lets a sandboxed app
            // regain access to the file later.
            standard->setObject(bookmark, url->path());
            paths.push_back(Value(url->path()));
        }
        setFilePathActive(urls.back()->path());
        standard->synchronize();
        setFilesPaths(paths);
    }
    // The list is read again from the defaults, so this must follow setFilesPaths.
    updateData();
    updateView();
}

void PreferencesWC::quartzRemoveFile(const std::shared_ptr<foundation::NSObject>&) {
    removeFile();
}

void PreferencesWC::keyDown(const appkit::NSEvent& event) {
    // The null sender is fine, as the action ignores it.
    if (event.keyCode() == appkit::kVK_Delete) quartzRemoveFile(nullptr);
}

// The path under the context-menu click, which can differ from the selected row. Nothing when the
// click hit no row or the row is outside the current list.
std::optional<std::string> PreferencesWC::clickedPath() const {
    const long row = tableviewQuartzCompositions_ ? tableviewQuartzCompositions_->clickedRow() : -1;
    if (row < 0 || row >= static_cast<long>(filteredFilesList_.size())) return std::nullopt;
    return filteredFilesList_[static_cast<std::size_t>(row)];
}

void PreferencesWC::menuRemoveFile(const std::shared_ptr<foundation::NSObject>&) {
    auto path = clickedPath();
    if (!path) return;
    // removeFile takes out the active path, so the clicked one has to become active first.
    setFilePathActive(*path);
    removeFile();
}

// Removes the active path with all its duplicates and makes a neighbour active. The neighbour
// comes from the full list, so it may be one that the search hides.
void PreferencesWC::removeFile() {
    std::vector<std::string> paths = filesPaths();
    // A copy that is needed again below, after the stored active path has been overwritten.
    const std::optional<std::string> active = filePathActive();
    long first = -1;
    if (active) {
        auto found = std::find(paths.begin(), paths.end(), *active);
        if (found != paths.end()) first = static_cast<long>(found - paths.begin());
        std::erase(paths, *active);
    }
    // After the erase, the old index points at the file that followed. In A, B, C with A active,
    // index 0 now names B.
    long next = first;
    // When the last file went, the one before it follows: with C active, index 2 equals the new
    // size and becomes 1, which is B. Removing a sole file gives -1.
    if (first >= 0 && first == static_cast<long>(paths.size())) next = first - 1;

    // The empty path stays when there is no neighbour, which is how an emptied list is recorded.
    setFilePathActive("");
    if (next >= 0 && next < static_cast<long>(paths.size())) {
        setFilePathActive(paths[static_cast<std::size_t>(next)]);
    }
    // Only the removed path goes; entries the list does not show stay where they were.
    Value::Array stored = storedFilesPaths();
    // Without an active path nothing is erased and the list is written back as it was.
    if (active) std::erase_if(stored, [&](const Value& entry) { return entry == Value(*active); });
    setFilesPaths(std::move(stored));
    // The refresh and the message to the view come last, when both the new active path and the
    // shortened list are stored.
    updateData();
    updateView();
    delegateNotifyFileDidChange();
}

void PreferencesWC::showInFinder(const std::shared_ptr<foundation::NSObject>&) {
    // Works on the clicked row and leaves the active composition unchanged.
    auto path = clickedPath();
    if (!path) return;
    appkit::NSWorkspace::sharedWorkspace()->activateFileViewerSelectingURLs(
        {foundation::NSURL::fileURLWithPath(*path)});
}
