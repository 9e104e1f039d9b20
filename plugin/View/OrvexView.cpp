/*
 * Runs the view's life cycle: set-up, the configure sheet, loading and reloading a composition,
 * and teardown. Set-up picks one track source, either the companion polled by loop() or the
 * observed music player, then builds a composition view and queues loadFile(). A load tries the
 * stored file directly, then through its bookmark, then falls back to a built-in composition, and
 * ends by feeding the inputs. A reload runs as a chain of delayed steps that discard the view,
 * build a new one and load again. Delayed steps run on the main run loop, hold the view, and are
 * cancelled by tearDown().
 */
#include "View/OrvexView.h"

#include <algorithm>
#include <random>

#include "Kq/Classes/KqiTunesManager.h"
#include "Model/Settings.h"
#include "Model/SettingsKeys.h"
#include "Preferences/PreferencesWC.h"
#include "foundation/NSBundle.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSUserDefaults.h"
#include "foundation/SystemLog.h"

using foundation::Value;

namespace {

constexpr const char* kDefaultComposition = "Vistrel Feed Chronicle";
constexpr const char* kSecondComposition = "Cover Art Still";
constexpr const char* kCompositionType = "qtz";
constexpr double kFrameRate = 60.0;
// All 64 bits are set, so no event type is left out of the mask.
constexpr std::uint64_t kForwardAllEvents = ~std::uint64_t{0};

std::shared_ptr<foundation::NSBundle> pluginBundle() {
    return foundation::NSBundle::bundleForClass("OrvexView");
}

std::optional<std::string> nonEmptyResource(const std::shared_ptr<foundation::NSBundle>& bundle,
                                            const char* name) {
    if (!bundle) return std::nullopt;
    auto path = bundle->pathForResource(name, kCompositionType);
    // An empty path is turned into "not found" so that callers go on to their next candidate
    // instead of trying to open it.
    if (path && path->empty()) return std::nullopt;
    return path;
}

}  // namespace

OrvexView::OrvexView() = default;
OrvexView::~OrvexView() = default;

double OrvexView::currentDate() {
    return foundation::NSRunLoop::mainRunLoop().clock()->date();
}

bool OrvexView::publishes(const std::vector<std::string>& keys, std::string_view key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

std::shared_ptr<OrvexView> OrvexView::self() {
    // shared_from_this() needs a shared_ptr that already owns the view, so nothing that leads here
    // may run from the constructor. It returns a base pointer, hence the casts down.
    return std::static_pointer_cast<OrvexView>(std::static_pointer_cast<appkit::NSView>(shared_from_this()));
}

void OrvexView::performAfterDelay(double delay, void (OrvexView::*step)()) {
    // Once torn down, nothing new is queued. This is also what ends chains that reschedule
    // themselves, such as loop().
    if (isTornDown()) return;
    auto view = self();
    // The last argument tags the message with this view, which lets tearDown() cancel its pending
    // messages with one cancelPerforms(this).
    foundation::NSRunLoop::mainRunLoop().schedule(
        delay, [view, step] { ((*view).*step)(); }, this);
}

void OrvexView::performReloadStep(double delay, void (OrvexView::*step)()) {
    if (isTornDown()) return;
    auto view = self();
    // The count is taken when the step is queued and compared when it runs. If a step is queued at
    // 1 and reloadFile() raises the count to 2, that step does nothing and so queues no further
    // one.
    const std::uint64_t generation = reloadGeneration_;
    foundation::NSRunLoop::mainRunLoop().schedule(
        delay,
        [view, step, generation] {
            if (view->reloadGeneration_ == generation) ((*view).*step)();
        },
        this);
}

// MARK: Start-up

std::shared_ptr<OrvexView> OrvexView::initWithFrame(appkit::NSRect frame, bool isPreview) {
    if (!ScreenSaverView::initWithFrame(frame, isPreview)) return nullptr;
    setAnimationTimeInterval(1.0 / 60.0);
    setWantsLayer(true);
    dataiTunes_.clear();
    dataSystem_.clear();
    // Starts the five-second interval that applyPlayingStateReset() measures; left at 0, the first
    // track would trigger a reset at once.
    lastChange_ = currentDate();
    updateData();
    // Exactly one source is set up. With the preference on there is no manager, which is why other
    // methods test kqiTunesManager_ before using it. This has to precede awakeFromNib(), whose
    // windowDidLoad() asks the manager for the current track.
    if (PreferencesWC::isCatalinaHTTPAPIFixEnabled()) {
        loop();
    } else {
        kqiTunesManager_ = KqiTunesManager::shared();
        kqiTunesManager_->addObserver(self());
    }
    awakeFromNib();
    for (double delay : {1.0, 3.0, 5.0}) performAfterDelay(delay, &OrvexView::startAnimation);
    return self();
}

void OrvexView::startAnimation() {
    ScreenSaverView::startAnimation();
}

void OrvexView::stopAnimation() {
    ScreenSaverView::stopAnimation();
}

void OrvexView::tearDown() {
    // The exchange makes a second call return at once. The flag is raised before any other work,
    // so nothing called during teardown can queue a new message that would hold the view.
    if (isTornDown_.exchange(true)) return;
    ScreenSaverView::tearDown();
    foundation::NSRunLoop::mainRunLoop().cancelPerforms(this);
    if (rssFeedReloader_) rssFeedReloader_->invalidate();
    rssFeedReloader_.reset();
    if (kqiTunesManager_) kqiTunesManager_->removeObserver(self());
    kqiTunesManager_.reset();
    // The window may outlive its controller, so it must stop pointing at this view before the
    // controller is released.
    if (preferencesWC_ && preferencesWC_->window()) preferencesWC_->window()->setDelegate(nullptr);
    preferencesWC_.reset();
    if (viewQuartzComposition_) {
        viewQuartzComposition_->stopRendering();
        viewQuartzComposition_->removeFromSuperview();
    }
    viewQuartzComposition_.reset();
    if (url_) url_->stopAccessingSecurityScopedResource();
    latestPacket_.store(nullptr);
    deliveredPacket_.reset();
}

void OrvexView::drawRect(appkit::NSRect dirtyRect, appkit::NSGraphicsContext& context) {
    ScreenSaverView::drawRect(dirtyRect, context);
}

bool OrvexView::hasConfigureSheet() {
    return true;
}

std::shared_ptr<appkit::NSWindow> OrvexView::configureSheet() {
    // Each call builds a new controller. The member keeps it alive while the sheet is open, and
    // windowWillClose() releases it.
    preferencesWC_ = PreferencesWC::initWithWindowNibName("PreferencesWC");
    if (!preferencesWC_) return nullptr;
    auto window = preferencesWC_->window();
    if (window) window->setDelegate(self());
    return window;
}

void OrvexView::windowWillClose(const Value&) {
    if (preferencesWC_ && preferencesWC_->window()) preferencesWC_->window()->setDelegate(nullptr);
    preferencesWC_.reset();
    // The sheet may have changed the stored file settings, so the composition is loaded afresh
    // when it closes.
    reloadFile();
}

std::shared_ptr<quartz::QCView> OrvexView::makeCompositionView(appkit::NSRect frame) const {
    auto view = std::make_shared<quartz::QCView>(frame);
    // Keeps the size but moves the origin to zero, since callers may pass a window frame in screen
    // coordinates: (100, 50) with 800 by 600 becomes (0, 0) with 800 by 600.
    view->setFrame(appkit::NSRect{{0, 0}, frame.size});
    view->setMaxRenderingFrameRate(kFrameRate);
    view->setAutostartsRendering(true);
    view->setEventForwardingMask(kForwardAllEvents);
    return view;
}

void OrvexView::loadQuartzView() {
    auto window = this->window();
    // Without a window the composition view starts with zero size; showLoadedComposition() later
    // gives it this view's frame.
    appkit::NSSize size = window ? window->frame().size : appkit::NSZeroSize;
    if (window && window->contentView()) window->contentView()->setFrame(appkit::NSRect{{0, 0}, size});
    viewQuartzComposition_ = makeCompositionView(appkit::NSRect{{0, 0}, size});
}

void OrvexView::awakeFromNib() {
    // The composition view must exist before windowDidLoad(), which adds it as a subview and
    // queues the load into it.
    loadQuartzView();
    if (auto window = this->window()) window->setAlphaValue(1.0);
    windowDidLoad();
}

void OrvexView::windowDidLoad() {
    if (auto window = this->window()) window->setFrame(window->frame(), true);
    if (kqiTunesManager_ && kqiTunesManager_->isRunning())
        performAfterDelay(0.0, &OrvexView::updateTrackData);
    // The draw stores its choice at once, and loadFile() reads it in a later turn. The reload
    // steps do not draw again, so a reload keeps the file in use.
    randomizeFile();
    performAfterDelay(0.0, &OrvexView::loadFile);
    if (viewQuartzComposition_) addSubview(viewQuartzComposition_);
}

void OrvexView::loop() {
    // The preference is read on each pass, so turning it off stops the queries while the
    // half-second timer keeps running. Turning it on again resumes them, provided the loop was
    // started at set-up.
    if (PreferencesWC::isCatalinaHTTPAPIFixEnabled()) scheduleQueryVistrelApp();
    performAfterDelay(0.5, &OrvexView::loop);
}

void OrvexView::updateTrackData() {
    // Without a manager a nil value is passed, which setTrackData() treats as a track with empty
    // fields.
    setTrackData(kqiTunesManager_ ? kqiTunesManager_->currentTrack() : Value());
}

void OrvexView::updateQuartzViewFrame() {
    if (viewQuartzComposition_) viewQuartzComposition_->setFrame(bounds());
}

void OrvexView::setWindowAlphaValue() {
    if (auto window = this->window()) (void)window->alphaValue();
}

void OrvexView::setWindowAlphaTo1() {
    if (auto window = this->window()) window->setAlphaValue(1.0);
}

void OrvexView::consoleLog(const Value&) {}

// MARK: Composition files and reloading

std::shared_ptr<screensaver::ScreenSaverDefaults> OrvexView::screensaverDefaults() const {
    return Settings::shared().screenSaverDefaults();
}

Value OrvexView::filePaths() const {
    return screensaverDefaults()->objectForKey(kFilesPaths);
}

std::optional<std::string> OrvexView::storedActiveFilePath() const {
    const Value active = screensaverDefaults()->objectForKey(kActiveFilePath);
    const Value paths = filePaths();
    // Points into `paths`, so that local value has to stay alive for as long as the list is used.
    const Value::Array* list = paths.array();
    // Both conditions count: an active path is ignored once the file list is empty. The path
    // itself is not looked up in the list.
    if (active.stringPtr() && !active.stringPtr()->empty() && list && !list->empty())
        return *active.stringPtr();
    return std::nullopt;
}

std::optional<std::string> OrvexView::filePathActive() const {
    // The stored file wins; after it come the default composition in the plug-in and main bundles,
    // then the second one in the same order.
    if (auto active = storedActiveFilePath()) return active;
    auto plugin = pluginBundle();
    auto main = foundation::NSBundle::mainBundle();
    if (auto path = nonEmptyResource(plugin, kDefaultComposition)) return path;
    if (auto path = nonEmptyResource(main, kDefaultComposition)) return path;
    if (auto path = nonEmptyResource(plugin, kSecondComposition)) return path;
    return main ? main->pathForResource(kSecondComposition, kCompositionType) : std::nullopt;
}

std::shared_ptr<foundation::NSURL> OrvexView::urlDefaultComposition() const {
    auto path = nonEmptyResource(pluginBundle(), kDefaultComposition);
    if (!path) path = nonEmptyResource(foundation::NSBundle::mainBundle(), kDefaultComposition);
    return path ? foundation::NSURL::fileURLWithPath(*path) : nullptr;
}

void OrvexView::randomizeFile() {
    auto defaults = screensaverDefaults();
    const Value paths = filePaths();
    const Value::Array* list = paths.array();
    if (!defaults->boolForKey(kUseRandomScreenSaver) || !list) return;
    // Only the entries the sheet lists (texts) can be drawn: anything else is no file to show.
    std::vector<const Value*> files;
    for (const Value& entry : *list)
        if (entry.stringPtr()) files.push_back(&entry);
    // With fewer than two files there is nothing to choose between, and the stored active path
    // stays as it is.
    if (files.size() < 2) return;
    std::random_device source;
    std::uint32_t r = static_cast<std::uint32_t>(source());
    // The remainder keeps the index in range: with 3 files, a draw of 10 gives index 1. The file
    // already active can be drawn again.
    defaults->setObject(*files[r % files.size()], kActiveFilePath);
}

bool OrvexView::isShowingActiveFile() const {
    // The first test matters: two empty optionals compare equal, so a built-in composition with no
    // stored path would otherwise count as the active file.
    return loadedActiveFilePath_ && loadedActiveFilePath_ == storedActiveFilePath();
}

void OrvexView::loadFile() {
    // The bookmark path below sets this flag and endCleanupForFileReload() clears it; without that
    // clearing, a reload would stop here.
    if (isFileLoaded_) return;
    const std::optional<std::string> active = storedActiveFilePath();
    if (auto path = active ? active : filePathActive()) url_ = foundation::NSURL::fileURLWithPath(*path);
    // Reset before any attempt, so a load that fails or falls back never leaves the previous
    // file's path behind.
    loadedActiveFilePath_.reset();

    auto composition = viewQuartzComposition_;
    if (composition) composition->setMaxRenderingFrameRate(kFrameRate);
    if (composition && url_ && composition->loadCompositionFromFile(url_->path())) {
        // `active` is empty when the path came from filePathActive()'s built-in choices, so
        // isShowingActiveFile() then answers false.
        loadedActiveFilePath_ = active;
        composition->play();
        showLoadedComposition(composition);
        return;
    }

    if (url_) url_->stopAccessingSecurityScopedResource();
    if (!url_) {
        loadBundledComposition();
        return;
    }

    // Bookmark fallback: the file may have moved, or be readable only through its security scope.
    std::shared_ptr<foundation::NSError> error;
    bool isStale = false;
    // Bookmarks are stored under the file's own path, so the lookup must come before url_ is
    // replaced in the next statement.
    const Value bookmark = foundation::NSUserDefaults::standardUserDefaults()->objectForKey(url_->path());
    url_ = bookmark.isNil() ? nullptr
                            : foundation::NSURL::URLByResolvingBookmarkData(
                                  bookmark, foundation::NSURLBookmarkResolutionWithSecurityScope, nullptr,
                                  &isStale, &error);
    const bool reopened = url_ && url_->startAccessingSecurityScopedResource();
    if (!reopened) {
        foundation::NSLog("Ozk Sandbox failure %@", {error ? error->description() : "(null)"});
        // From here url_ names the built-in composition, or nothing when neither bundle has it.
        // `reopened` stays false and keeps the load below from being recorded as the active file.
        url_ = urlDefaultComposition();
    }

    // In this mode the fallback loads into a new composition view; the old one is unloaded and
    // taken out of the hierarchy first. Otherwise the existing view is used again.
    if (PreferencesWC::isCatalinaHTTPAPIFixEnabled()) {
        if (composition) {
            composition->unloadComposition();
            composition->removeFromSuperview();
        }
        viewQuartzComposition_.reset();
        auto window = this->window();
        auto replacement = makeCompositionView(window ? window->frame() : appkit::NSZeroRect);
        replacement->setFrame(appkit::NSRect{{0, 0}, frame().size});
        viewQuartzComposition_ = replacement;
    }
    isFileLoaded_ = true;

    // Read again because the member may now hold the replacement; the earlier local still refers
    // to the discarded view.
    composition = viewQuartzComposition_;
    if (composition) {
        composition->setMaxRenderingFrameRate(kFrameRate);
        const bool loaded = url_ && composition->loadCompositionFromFile(url_->path());
        if (loaded && reopened) loadedActiveFilePath_ = active;
        composition->startRendering();
    }
    showLoadedComposition(composition);
}

void OrvexView::showLoadedComposition(const std::shared_ptr<quartz::QCView>& composition) {
    if (composition) {
        addSubview(composition);
        composition->setFrame(frame());
    }
    // Comes after loading because the inputs to fill are those the loaded composition publishes.
    // It also runs without a composition, which turns the support flags off.
    updateQCRendererInputData();
    updateQCRendererInputDataSystem();
    loadedURL_ = url_;
}

void OrvexView::fileDidChange() {
    reloadFile();
}

void OrvexView::reloadFile() {
    if (isTornDown()) return;
    // A reload asked for while one is under way replaces it: the earlier chain's steps stop, so the
    // two never discard each other's composition view.
    ++reloadGeneration_;
    if (url_) url_->stopAccessingSecurityScopedResource();
    // Starts the chain: clean-up after 0.03 s, a new view 0.1 s later and the load another 0.1 s
    // after that, about 0.23 s in total. The count was raised first, so this step carries the new
    // number.
    performReloadStep(0.03, &OrvexView::endCleanupForFileReload);
    if (viewQuartzComposition_) {
        viewQuartzComposition_->pauseRendering();
        viewQuartzComposition_->setAutostartsRendering(false);
    }
}

void OrvexView::endCleanupForFileReload() {
    if (viewQuartzComposition_) {
        viewQuartzComposition_->stopRendering();
        viewQuartzComposition_->removeFromSuperview();
    }
    viewQuartzComposition_.reset();
    loadedActiveFilePath_.reset();
    // Lets loadFile() run again at the end of the chain.
    isFileLoaded_ = false;
    performReloadStep(0.1, &OrvexView::prepareToReloadFile);
}

void OrvexView::prepareToReloadFile() {
    // The clean-up released the old view, so a new one has to be in place before loadFile() looks
    // for it.
    loadQuartzView();
    performReloadStep(0.1, &OrvexView::loadFile);
}

void OrvexView::loadBundledComposition() {}
