// The companion application's link: the poll cycle that asks the companion for its change identifier
// twice a second, fetches the track when the identifier changes, and hands each track packet to the
// view. The poll marks are atomic properties read and written from the main queue, a global queue and
// the URL loader's callback queue without a lock; an interleaving costs at most an extra delivery of the
// same packet or an extra change query after the one in flight.
//
// However fast the companion answers, one change query and one data query at most are out at a time:
// whether to start one is decided on the main queue only, and an identifier that changes while the
// data query is out marks the data as due, fetched when that query closes. Otherwise a companion that
// serves connections concurrently and changes with every reply doubles the queries in flight with
// each round trip.
#include <memory>
#include <string>
#include <utility>

#include "Kq/Classes/KqScreen.h"
#include "Preferences/PreferencesWC.h"
#include "View/OrvexView.h"
#include "View/VistrelQuery.h"
#include "appkit/NSScreen.h"
#include "appkit/NSWindow.h"
#include "dispatch/DispatchQueue.h"
#include "foundation/CanonicalEquivalence.h"
#include "foundation/NSJSONSerialization.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSURL.h"
#include "foundation/NSURLSession.h"
#include "foundation/StandardOutput.h"

using foundation::Value;
using StateID = std::shared_ptr<const std::string>;

namespace {

// Both none, or two canonically equivalent texts.
bool sameStateID(const StateID& a, const StateID& b) {
    if (!a || !b) return !a && !b;
    return foundation::isCanonicallyEquivalent(*a, *b);
}

// The display number of the screen that shows the view's window, in decimal digits; empty when the view
// has no window, the window no screen, or the screen no display number.
std::string screenValue(const OrvexView& view) {
    auto window = view.window();
    auto screen = window ? window->screen() : nullptr;
    auto number = screen ? kq::displayIDInt(*screen) : std::nullopt;
    return number ? std::to_string(*number) : "";
}

void storeChangedStateID(const std::shared_ptr<OrvexView>& view, const StateID& changeID,
                         const std::string& screen) {
    if (view->isTornDown()) return;
    view->setLastStateID(changeID);
    view->queryVistrelDataOnce(screen);
    view->setIsDownloadScheduled(true);
}

// The companion not running is the ordinary case and stays silent.
bool isRefusal(const foundation::NSError& error) {
    return error.code() != foundation::NSURLErrorCannotConnectToHost;
}

}  // namespace

void OrvexView::scheduleQueryVistrelApp() {
    if (isTornDown()) return;
    setIsDownloadScheduled(true);
    if (!isChangeQueryInProgress_.load()) queryVistrelAppOnBackgroundThread();
}

void OrvexView::queryVistrelAppOnBackgroundThread() {
    if (isTornDown()) return;
    isChangeQueryInProgress_.store(true);
    const std::string screen = screenValue(*this);
    auto view = self();
    dispatch::dispatch_async(dispatch::dispatch_get_global_queue(dispatch::QualityOfService::UserInteractive),
                             [view, screen] { view->queryVistrel(screen, false); });
}

void OrvexView::queryVistrelDataOnce(const std::string& screen) {
    if (isDataQueryInProgress_.load()) {
        dueDataQueryScreen_ = screen;
        return;
    }
    queryVistrel(screen, true);
}

void OrvexView::queryVistrel(const std::string& screen, bool requestData) {
    // Only the change query answers the scheduled poll; the data query is kept apart from it.
    if (requestData) {
        isDataQueryInProgress_.store(true);
    } else {
        setIsDownloadScheduled(false);
        isChangeQueryInProgress_.store(true);
    }
    if (!PreferencesWC::isCatalinaHTTPAPIFixEnabled() || isTornDown()) return;
    const std::string address = VistrelQuery::address(screen, requestData);
    if (!foundation::NSURL::URLWithString(address)) {
        // Never with the pieces of the address; closing keeps the poll going rather than leaving the
        // in-progress mark set for good.
        didFinishDownload(requestData);
        return;
    }
    auto view = self();
    VistrelQuery::session()
        ->dataTaskWithURL(address,
                          [view, screen, requestData](std::optional<Value::Bytes> body,
                                                      std::shared_ptr<foundation::NSHTTPURLResponse>,
                                                      std::shared_ptr<foundation::NSError> error) {
                              view->handleVistrelReply(screen, body, error, requestData);
                          })
        ->resume();
}

void OrvexView::logRefusedReply(const foundation::NSError& error) {
    std::string line = "Companion reply refused: " + error.localizedDescription();
    if (error.code() == foundation::NSURLErrorTimedOut) {
        line += " No complete reply within " +
                std::to_string(static_cast<int>(VistrelQuery::kReplyTimeoutSeconds)) + " s.";
    } else if (error.code() == foundation::NSURLErrorDataLengthExceedsMaximum) {
        line += " Replies are capped at " + std::to_string(VistrelQuery::kMaximumReplyBytes >> 20) + " MiB.";
    }
    refusals_.refuse("reply " + std::to_string(error.code()), line,
                     foundation::NSRunLoop::mainRunLoop().clock()->date());
}

void OrvexView::handleVistrelReply(const std::string& screen, const std::optional<Value::Bytes>& body,
                                   const std::shared_ptr<foundation::NSError>& error, bool requestData) {
    // A torn-down view hands nothing back: the reply's end releases it.
    if (isTornDown()) return;
    if (error && isRefusal(*error)) logRefusedReply(*error);
    if (body && !error) {
        std::shared_ptr<foundation::NSError> parseError;
        const Value reply = foundation::NSJSONSerialization::JSONObjectWithData(*body, 0, &parseError);
        const Value::Dictionary* members = reply.dictionary();
        if (reply.isNil()) {
            foundation::StandardOutput::writeLine(
                "queryVistrel(_:requestData:) \U0001F534 Error converting data " +
                (parseError ? parseError->localizedDescription() : ""));
        } else if (members && !members->empty()) {
            auto view = self();
            const Value packet = reply["Data"];
            if (packet.dictionary()) {
                // Only the latest packet waits for the main queue; the hand-off carries just its number.
                // Its artwork is decoded here, once, off the main queue; both deliveries show it.
                const std::uint64_t sequence = ++packetSequence_;
                latestPacket_.store(std::make_shared<const TrackPacket>(
                    TrackPacket{packet, artworkFromPacket(packet), lastStateID(), sequence}));
                dispatch::dispatch_async(dispatch::dispatch_get_main_queue(),
                                         [view, sequence] { view->deliverLatestPacket(sequence); });
            }
            const Value changeValue = reply["ChangeID"];  // a named value: the text pointer points into it
            if (const std::string* changeID = changeValue.stringPtr()) {
                StateID stored = lastStateID();
                if (!stored || !foundation::isCanonicallyEquivalent(*stored, *changeID)) {
                    StateID fresh = std::make_shared<const std::string>(*changeID);
                    dispatch::dispatch_async(dispatch::dispatch_get_main_queue(), [view, fresh, screen] {
                        storeChangedStateID(view, fresh, screen);
                    });
                }
            }
        }
    }
    didFinishDownload(requestData);
}

void OrvexView::deliverLatestPacket(std::uint64_t sequence) {
    std::shared_ptr<const TrackPacket> latest = latestPacket_.load();
    if (isTornDown() || !latest || latest->sequence != sequence) return;  // a newer packet follows
    latestPacket_.compare_exchange_strong(latest, nullptr);
    setTrackDataFromPacket(latest->packet, latest->artwork);
    // Once more a second later, unless another change has been stored or another packet delivered
    // meanwhile; only the packet delivered last is kept for it.
    deliveredPacket_ =
        TrackPacket{latest->packet, latest->artwork, latest->idAtDelivery, ++deliverySequence_};
    auto view = self();
    dispatch::dispatch_after(1.0, dispatch::dispatch_get_main_queue(),
                             [view, pending = deliverySequence_] { view->reapplyDeliveredPacket(pending); });
}

void OrvexView::reapplyDeliveredPacket(std::uint64_t sequence) {
    if (isTornDown() || !deliveredPacket_ || deliveredPacket_->sequence != sequence) return;
    const TrackPacket delivered = std::move(*deliveredPacket_);
    deliveredPacket_.reset();
    if (sameStateID(lastStateID(), delivered.idAtDelivery))
        setTrackDataFromPacket(delivered.packet, delivered.artwork);
}

void OrvexView::didFinishDownload(bool requestData) {
    if (isTornDown()) return;
    auto view = self();
    dispatch::dispatch_async(dispatch::dispatch_get_main_queue(), [view, requestData] {
        if (view->isTornDown()) return;
        if (requestData) {
            view->isDataQueryInProgress_.store(false);
            if (auto screen = std::exchange(view->dueDataQueryScreen_, std::nullopt))
                view->queryVistrel(*screen, true);
        } else {
            view->isChangeQueryInProgress_.store(false);
        }
        if (view->isDownloadScheduled() && !view->isChangeQueryInProgress_.load())
            view->queryVistrelAppOnBackgroundThread();
    });
}
