#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Kq/Classes/MusicPlayerObserver.h"
#include "View/FeedFetches.h"
#include "View/RefusalLog.h"
#include "appkit/NSWindow.h"
#include "foundation/NSError.h"
#include "foundation/NSTimer.h"
#include "foundation/NSURL.h"
#include "foundation/Value.h"
#include "quartz/QCView.h"
#include "screensaver/ScreenSaverDefaults.h"
#include "screensaver/ScreenSaverView.h"

class KqiTunesManager;
class PreferencesWC;
namespace feedkit {
struct AtomFeed;
struct RSSFeed;
}  // namespace feedkit

// The principal class of the plug-in: plays one composition and keeps its published inputs fed with
// the current track and, for compositions that take it, a news feed. Its companion link and feed
// publisher live in OrvexView+Companion.cpp and OrvexView+Feed.cpp.
//
// Create with std::make_shared<OrvexView>() and then initWithFrame(): every delayed message holds the
// view through a shared_ptr, as the platform's delayed performs retain their target.
class OrvexView : public screensaver::ScreenSaverView,
                  public appkit::NSWindowDelegate,
                  public MusicPlayerObserver {
public:
    OrvexView();
    ~OrvexView() override;

    // ScreenSaverView overrides.
    std::shared_ptr<OrvexView> initWithFrame(appkit::NSRect frame, bool isPreview);
    void startAnimation() override;
    void stopAnimation() override;
    void drawRect(appkit::NSRect dirtyRect, appkit::NSGraphicsContext& context) override;
    bool hasConfigureSheet() override;
    std::shared_ptr<appkit::NSWindow> configureSheet() override;
    // For the host's shutdown and for tests, never during a run: invalidates the view's timers, cancels
    // its delayed messages and leaves the companion's and the feed's replies still in flight nothing to
    // hand back, so nothing keeps the view alive once its owners let go of it.
    void tearDown() override;
    bool isTornDown() const { return isTornDown_.load(); }

    // Window delegate of the configure sheet.
    void windowWillClose(const foundation::Value& notification) override;

    // Start-up steps.
    void awakeFromNib();
    void windowDidLoad();
    void loadQuartzView();
    void loop();
    void updateTrackData();
    void updateQuartzViewFrame();
    void setWindowAlphaValue();
    void setWindowAlphaTo1();
    void consoleLog(const foundation::Value& value);

    // Composition files and reloading.
    std::shared_ptr<screensaver::ScreenSaverDefaults> screensaverDefaults() const;
    foundation::Value filePaths() const;
    std::optional<std::string> filePathActive() const;
    // Whether the composition shown was loaded from the stored active file (directly or through its
    // bookmark), so that it tells what that file publishes; a built-in one shown in its place does not.
    bool isShowingActiveFile() const;
    std::shared_ptr<foundation::NSURL> urlDefaultComposition() const;
    void randomizeFile();
    void loadFile();
    void fileDidChange();
    void reloadFile();
    void endCleanupForFileReload();
    void prepareToReloadFile();
    void loadBundledComposition();

    // Track data.
    // Album artwork is at most this many pixels a side: covers come at up to about 3,000, and a bitmap of
    // 4,096 × 4,096 (64 MiB) is the most one artwork may cost. A larger one is refused before decoding.
    static constexpr int kMaxArtworkSide = 4096;
    // A packet's artwork, decoded: whether the packet has the field, and its image (none when it did not
    // decode or was refused, which is logged).
    struct PacketArtwork {
        bool present = false;
        std::shared_ptr<foundation::NSObject> image;
    };
    // Safe from any thread: the companion link decodes off the main thread, once per packet.
    PacketArtwork artworkFromPacket(const foundation::Value& packet);
    void setTrackDataFromPacket(const foundation::Value& packet);
    // With the packet's artwork already decoded.
    void setTrackDataFromPacket(const foundation::Value& packet, const PacketArtwork& artwork);
    void setTrackData(const foundation::Value& trackOrInfo);
    // An artwork larger than kMaxArtworkSide gives none; `refusal`, when given, then says why.
    static std::shared_ptr<foundation::NSObject> imageFromText(const std::string& text,
                                                               std::string* refusal = nullptr);
    void removeiTunesData();
    void iTunesIsPlaying();
    void iTunesIsPaused();
    void clearSongID();
    // Music bridge observer messages.
    void trackChanged(const foundation::Value& info) override;
    void itunesDidClose() override;
    void clearSongIDWithArtworkCount(const foundation::Value& count) override;

    // Composition track inputs.
    void updateQCRendererInputData();
    void updateQCRendererInputDataSystem();
    void updateData();
    void test();

    // Companion link (OrvexView+Companion.cpp).
    void scheduleQueryVistrelApp();
    void queryVistrelAppOnBackgroundThread();
    void queryVistrel(const std::string& screen, bool requestData);
    // Sends the data query now, or marks it as due when one is still out: one data query at a time.
    void queryVistrelDataOnce(const std::string& screen);
    // The reply handler of every query, on the URL loader's callback queue.
    void handleVistrelReply(const std::string& screen, const std::optional<foundation::Value::Bytes>& body,
                            const std::shared_ptr<foundation::NSError>& error, bool requestData = false);
    // The closing step of a change query or of a data query.
    void didFinishDownload(bool requestData);
    // The packet of the latest reply, handed to the main queue; a packet that a newer one replaced before
    // its turn came is dropped (the view only shows the latest).
    void deliverLatestPacket(std::uint64_t sequence);
    // The one-second re-apply of the packet delivered last; an earlier one is superseded.
    void reapplyDeliveredPacket(std::uint64_t sequence);

    // Feed publisher (OrvexView+Feed.cpp).
    void updateFeedInputs();
    // Starts one fetch, unless one of the address is out already: that one serves.
    void loadRSSFeed(const std::string& address);
    void didReceiveRSSFeed(feedkit::RSSFeed feed);
    void didReceiveAtomFeed(feedkit::AtomFeed feed);
    // The feed information structure; each absent argument gives a nil member (null in JSON).
    static foundation::Value::Dictionary informationStructure(
        const std::optional<std::string>& title, const std::optional<std::string>& description,
        const std::optional<double>& systemTime, const std::optional<std::string>& link,
        std::optional<foundation::Value::Array> articles);
    // Sets the structure, as JSON text, on the input at a later turn of the main queue.
    void setQuartzCompositionJSONValue(const foundation::Value::Dictionary& info, const std::string& key);
    // Sets the input only when the composition publishes it.
    void setQuartzCompositionValue(const foundation::Value& value, const std::string& key);

    // Properties.
    bool isFileLoaded() const { return isFileLoaded_; }
    void setIsFileLoaded(bool v) { isFileLoaded_ = v; }
    bool compositionSupportsItunes() const { return compositionSupportsItunes_; }
    void setCompositionSupportsItunes(bool v) { compositionSupportsItunes_ = v; }
    std::shared_ptr<foundation::NSURL> loadedURL() const { return loadedURL_; }
    void setLoadedURL(std::shared_ptr<foundation::NSURL> v) { loadedURL_ = std::move(v); }
    const foundation::Value::Dictionary& dataiTunes() const { return dataiTunes_; }
    foundation::Value::Dictionary& mutableDataiTunes() { return dataiTunes_; }
    std::shared_ptr<KqiTunesManager> kqiTunesManager() const { return kqiTunesManager_; }
    void setKqiTunesManager(std::shared_ptr<KqiTunesManager> v) { kqiTunesManager_ = std::move(v); }
    double lastChange() const { return lastChange_; }
    void setLastChange(double v) { lastChange_ = v; }
    const foundation::Value::Dictionary& dataSystem() const { return dataSystem_; }
    bool isDownloadScheduled() const { return isDownloadScheduled_.load(); }
    void setIsDownloadScheduled(bool v) { isDownloadScheduled_.store(v); }
    // A query has started and its closing step has not yet run: the change query, the data query or both.
    bool isDownloadInProgress() const {
        return isChangeQueryInProgress_.load() || isDataQueryInProgress_.load();
    }
    std::shared_ptr<const std::string> lastStateID() const { return lastStateID_.load(); }
    void setLastStateID(std::shared_ptr<const std::string> v) { lastStateID_.store(std::move(v)); }
    foundation::Value debugImage() const { return debugImage_; }
    void setDebugImage(foundation::Value v) { debugImage_ = std::move(v); }
    std::shared_ptr<quartz::QCView> viewQuartzComposition() const { return viewQuartzComposition_; }
    void setViewQuartzComposition(std::shared_ptr<quartz::QCView> v) {
        viewQuartzComposition_ = std::move(v);
    }
    std::shared_ptr<PreferencesWC> preferencesWC() const { return preferencesWC_; }
    void setPreferencesWC(std::shared_ptr<PreferencesWC> v) { preferencesWC_ = std::move(v); }
    foundation::Value lastSentFeedJSON() const { return lastSentFeedJSON_; }
    void setLastSentFeedJSON(foundation::Value v) { lastSentFeedJSON_ = std::move(v); }
    std::shared_ptr<foundation::NSTimer> rssFeedReloader() const { return rssFeedReloader_; }
    void setRssFeedReloader(std::shared_ptr<foundation::NSTimer> v) { rssFeedReloader_ = std::move(v); }
    std::int64_t articlesCount() const { return articlesCount_; }
    void setArticlesCount(std::int64_t v) { articlesCount_ = v; }

    // Instance variables without accessors, readable for tests.
    std::shared_ptr<foundation::NSURL> url() const { return url_; }
    bool isQCSystemCompatible() const { return isQCSystemCompatible_; }

private:
    struct TrackPacket {
        foundation::Value packet;
        PacketArtwork artwork;
        std::shared_ptr<const std::string> idAtDelivery;
        std::uint64_t sequence = 0;
    };

    std::shared_ptr<OrvexView> self();
    // The run loop's clock: the manual one in tests.
    static double currentDate();
    // Whether `key` is among a composition's published input keys.
    static bool publishes(const std::vector<std::string>& keys, std::string_view key);
    // Sends `step` to the view after `delay` seconds on the main run loop; the pending message holds the
    // view.
    void performAfterDelay(double delay, void (OrvexView::*step)());
    // A step of the reload sequence: it does nothing once a later reload has superseded its own.
    void performReloadStep(double delay, void (OrvexView::*step)());
    std::shared_ptr<quartz::QCView> makeCompositionView(appkit::NSRect frame) const;
    // The stored active path when it names the file to show (else a built-in composition is shown).
    std::optional<std::string> storedActiveFilePath() const;
    // The last steps of every load: placed in the view, fed its inputs, remembered.
    void showLoadedComposition(const std::shared_ptr<quartz::QCView>& composition);
    void applyPlayingStateReset();
    void storeArtwork(const std::shared_ptr<foundation::NSObject>& image);
    void updateFeedInputs(FeedFetches::Reason reason);
    // Logs a reply the companion link refuses, at most once a minute for each kind.
    void logRefusedReply(const foundation::NSError& error);

    std::shared_ptr<foundation::NSURL> url_;
    bool isQCSystemCompatible_ = false;

    bool isFileLoaded_ = false;
    bool compositionSupportsItunes_ = false;
    std::shared_ptr<foundation::NSURL> loadedURL_;
    // The stored active path the shown composition was loaded from; nothing for a built-in one.
    std::optional<std::string> loadedActiveFilePath_;
    foundation::Value::Dictionary dataiTunes_;
    std::shared_ptr<KqiTunesManager> kqiTunesManager_;
    double lastChange_ = 0;
    foundation::Value::Dictionary dataSystem_;
    // Read and written from a global queue, the URL loader's callback queue and the main queue.
    std::atomic<bool> isDownloadScheduled_{false};
    // At most one change query and one data query are out at a time; each mark is set on the main
    // queue when its query is decided on and cleared by its closing step there.
    std::atomic<bool> isChangeQueryInProgress_{false};
    std::atomic<bool> isDataQueryInProgress_{false};
    // Main queue only: an identifier changed while the data query was out; the next one goes out with
    // this screen value when it closes.
    std::optional<std::string> dueDataQueryScreen_;
    RefusalLog refusals_;
    std::atomic<std::shared_ptr<const std::string>> lastStateID_;
    foundation::Value debugImage_;
    std::shared_ptr<quartz::QCView> viewQuartzComposition_;
    std::shared_ptr<PreferencesWC> preferencesWC_;
    foundation::Value lastSentFeedJSON_;
    std::shared_ptr<foundation::NSTimer> rssFeedReloader_;
    std::int64_t articlesCount_ = 0;
    FeedFetches feedFetches_;

    std::atomic<bool> isTornDown_{false};
    // Counts reload requests: the steps of a superseded reload see a newer count and stop.
    std::uint64_t reloadGeneration_ = 0;
    // Set on the URL loader's callback queue, taken on the main queue.
    std::atomic<std::shared_ptr<const TrackPacket>> latestPacket_;
    std::atomic<std::uint64_t> packetSequence_{0};
    // Main queue only.
    std::optional<TrackPacket> deliveredPacket_;
    std::uint64_t deliverySequence_ = 0;
};
