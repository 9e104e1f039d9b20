// The news-feed publisher: keeps a feed composition's "Vistrel_RSS_Feed" input supplied with the
// composition's RSS or Atom feed as one JSON text, and its "Is RSS Visualizer" setting in step.
#include <algorithm>
#include <cmath>
#include <variant>

#include "Kq/Classes/KqShorthands+Logging.h"
#include "Model/OrvexItem.h"
#include "Model/Settings.h"
#include "Preferences/PreferencesWC.h"
#include "View/OrvexView.h"
#include "dispatch/DispatchQueue.h"
#include "feedkit/FeedParser.h"
#include "foundation/HTMLReader.h"
#include "foundation/NSBundle.h"
#include "foundation/NSJSONSerialization.h"
#include "foundation/NSStringEncoding.h"
#include "foundation/NSURL.h"
#include "foundation/StandardOutput.h"

using foundation::Value;

namespace {

constexpr const char* kFeedInput = "Vistrel_RSS_Feed";
constexpr const char* kArticlesCountInput = "Vistrel_RSS_ArticlesCount";
constexpr double kFeedReloadInterval = 300.0;

// The two web addresses are settings of the plug-in's Info.plist.
constexpr const char* kDefaultFeedURLKey = "OrvexDefaultFeedURL";
constexpr const char* kCompanionStorePageURLKey = "OrvexCompanionStorePageURL";

std::optional<std::string> infoText(const char* key) {
    auto bundle = foundation::NSBundle::bundleForClass("OrvexView");
    return bundle ? bundle->objectForInfoDictionaryKey(key).string() : std::nullopt;
}

// The composition's published input keys; empty without a composition view.
std::vector<std::string> publishedInputKeys(const std::shared_ptr<quartz::QCView>& composition) {
    return composition ? composition->inputKeys() : std::vector<std::string>{};
}

// A number with an integral value that fits a signed 64-bit integer (a boolean counts as 1 or 0).
std::optional<std::int64_t> integralValue(const Value& value) {
    switch (value.kind()) {
        case Value::Kind::Integer:
        case Value::Kind::Bool:
            return value.integer();
        case Value::Kind::Double: {
            const double d = *value.number();
            constexpr double kLimit = 9223372036854775808.0;  // 2^63
            if (!std::isfinite(d) || std::trunc(d) != d || d < -kLimit || d >= kLimit) return std::nullopt;
            return static_cast<std::int64_t>(d);
        }
        default:
            return std::nullopt;
    }
}

Value optionalText(std::optional<std::string> text) {
    return text ? Value(std::move(*text)) : Value();
}
Value optionalDate(const std::optional<double>& seconds) {
    return seconds ? Value(*seconds) : Value();
}

// An article's HTML read as the platform reads it: UTF-16 behind a byte-order mark, then HTML. The
// reader takes UTF-8 as well and gives the same text for it, without the two conversions, unless the
// text is no UTF-8 or starts with a character the reader would take for a byte-order mark.
std::optional<std::string> plainTextOfHTML(const std::string& html) {
    if (html.rfind("\xEF\xBB\xBF", 0) != 0) {
        if (auto text = foundation::HTMLReader::plainText(reinterpret_cast<const std::uint8_t*>(html.data()),
                                                          html.size()))
            return text;
    }
    auto data = foundation::dataUsingEncoding(html, foundation::NSUnicodeStringEncoding);
    return data ? foundation::HTMLReader::plainText(*data) : std::nullopt;
}

// One element of "Articles", absent values as null objects.
Value articleEntry(std::optional<std::string> title, std::optional<std::string> description,
                   std::optional<std::string> link, const std::optional<double>& date) {
    const auto orNull = [](Value v) { return v.isNil() ? Value::null() : v; };
    return Value(Value::Dictionary{{"title", orNull(optionalText(std::move(title)))},
                                   {"description", orNull(optionalText(std::move(description)))},
                                   {"link", orNull(optionalText(std::move(link)))},
                                   {"systemTime", orNull(optionalDate(date))}});
}

std::optional<std::string> firstLinkAddress(std::vector<feedkit::AtomFeed::Link>& links) {
    return links.empty() ? std::nullopt : std::move(links.front().href);
}

// Keeps the first `count` of the items when count is above 0, else all of them.
template <class Item>
void keepFirst(std::vector<Item>& items, std::int64_t count) {
    if (count > 0 && items.size() > static_cast<std::size_t>(count))
        items.resize(static_cast<std::size_t>(count));
}

// What lastSentFeedJSON keeps: the structure with each absent value as a null object.
Value storedForm(const Value::Dictionary& info) {
    Value::Dictionary stored = info;
    for (auto& [key, value] : stored)
        if (value.isNil()) value = Value::null();
    return Value(stored);
}

void deliverFeedResult(OrvexView& view, feedkit::FeedParser::Result& result) {
    if (auto* error = std::get_if<feedkit::ParserError>(&result)) {
        foundation::StandardOutput::writeLine(error->description());
    } else if (auto* atom = std::get_if<feedkit::AtomFeed>(&result)) {
        view.didReceiveAtomFeed(std::move(*atom));
    } else if (auto* rss = std::get_if<feedkit::RSSFeed>(&result)) {
        view.didReceiveRSSFeed(std::move(*rss));
    } else if (auto* json = std::get_if<feedkit::JSONFeed>(&result)) {
        kq::printLog("JSONFeed", json->version, json->title);  // accepted and left alone
    }
}

double mainClockNow() {
    return foundation::NSRunLoop::mainRunLoop().clock()->now();
}

// The open configure sheet enables its feed-address field by "Is RSS Visualizer", so a change of the
// flag refreshes it.
void refreshSheet(PreferencesWC& sheet) {
    sheet.updateView();
}

}  // namespace

// MARK: Feed input update

void OrvexView::updateFeedInputs() {
    updateFeedInputs(FeedFetches::Reason::Refresh);
}

void OrvexView::updateFeedInputs(FeedFetches::Reason reason) {
    if (isTornDown()) return;
    const std::optional<OrvexItem> item = Settings::shared().selectedOrvexItem();
    if (!item) return;
    // Between the steps of a reload there is no composition, or one not loaded yet: its empty key list
    // says nothing about the file, so the stored flag is left alone (judging it here would ask for a
    // reload that overlaps the one under way).
    if (!viewQuartzComposition_ || !viewQuartzComposition_->loadedPath()) return;
    const std::vector<std::string> keys = publishedInputKeys(viewQuartzComposition_);
    const bool isFeedComposition = publishes(keys, kFeedInput);

    // Only the active file's own composition tells what that file publishes.
    if (isShowingActiveFile()) {
        const std::optional<bool> stored = item->bool_(OrvexItem::Key::isRSSVisualizer);
        if (!stored && !isFeedComposition) return;
        if (stored != isFeedComposition) {
            item->setData(Value(isFeedComposition), OrvexItem::Key::isRSSVisualizer);
            fileDidChange();
            if (preferencesWC_) refreshSheet(*preferencesWC_);
        }
    }
    if (!isFeedComposition) return;

    if (publishes(keys, kArticlesCountInput)) {
        if (auto count = integralValue(viewQuartzComposition_->valueForInputKey(kArticlesCountInput)))
            articlesCount_ = *count;
    }

    const Value::Dictionary* last = lastSentFeedJSON_.dictionary();
    const Value::Dictionary info =
        last ? *last
             : informationStructure("Hello", "Vistrel", currentDate(), infoText(kCompanionStorePageURLKey),
                                    std::nullopt);
    setQuartzCompositionJSONValue(info, kFeedInput);

    std::optional<std::string> address = item->string(OrvexItem::Key::rssURL);
    if (!address || address->empty()) address = infoText(kDefaultFeedURLKey);
    if (address && feedFetches_.isDue(*address, articlesCount_, reason, mainClockNow()))
        loadRSSFeed(*address);

    if (!rssFeedReloader_) {
        auto view = self();
        rssFeedReloader_ = foundation::NSTimer::scheduledTimerWithTimeInterval(
            kFeedReloadInterval, true,
            [view](foundation::NSTimer&) { view->updateFeedInputs(FeedFetches::Reason::Timer); });
    }
}

// MARK: Feed fetch and information structure

void OrvexView::loadRSSFeed(const std::string& address) {
    if (isTornDown()) return;
    auto url = foundation::NSURL::URLWithString(address);
    if (!url || !feedFetches_.begin(address)) return;
    auto view = self();
    feedkit::FeedParser(url).parseAsync(
        dispatch::dispatch_get_global_queue(dispatch::QualityOfService::UserInitiated),
        [view, address](feedkit::FeedParser::Result result) {
            if (view->isTornDown()) return;
            auto received = std::make_shared<feedkit::FeedParser::Result>(std::move(result));
            dispatch::dispatch_async(dispatch::dispatch_get_main_queue(), [view, address, received] {
                if (view->isTornDown()) return;
                deliverFeedResult(*view, *received);
                view->feedFetches_.end(address, view->articlesCount_, mainClockNow());
            });
        });
}

// Each item's texts are let go as its article is built: the feed and its articles never stand whole
// side by side.
void OrvexView::didReceiveRSSFeed(feedkit::RSSFeed feed) {
    Value::Array articles;
    keepFirst(feed.items, articlesCount_);
    articles.reserve(feed.items.size());
    for (feedkit::RSSFeed::Item& item : feed.items) {
        std::optional<std::string> description = plainTextOfHTML(item.description.value_or(""));
        item.description.reset();
        articles.push_back(
            articleEntry(std::move(item.title), std::move(description), std::move(item.link), item.pubDate));
    }
    const Value::Dictionary info = informationStructure(
        feed.title.value_or(""), feed.description.value_or(""), feed.pubDate, feed.link, std::move(articles));
    lastSentFeedJSON_ = storedForm(info);
    setQuartzCompositionJSONValue(info, kFeedInput);
}

void OrvexView::didReceiveAtomFeed(feedkit::AtomFeed feed) {
    Value::Array articles;
    keepFirst(feed.entries, articlesCount_);
    articles.reserve(feed.entries.size());
    for (feedkit::AtomFeed::Entry& entry : feed.entries) {
        std::optional<std::string> content = plainTextOfHTML(entry.content.value_or(""));
        entry.content.reset();
        articles.push_back(articleEntry(std::move(entry.title), std::move(content),
                                        firstLinkAddress(entry.links), entry.updated));
    }
    const Value::Dictionary info = informationStructure(feed.title, feed.subtitle, feed.updated,
                                                        firstLinkAddress(feed.links), std::move(articles));
    lastSentFeedJSON_ = storedForm(info);
    setQuartzCompositionJSONValue(info, kFeedInput);
}

Value::Dictionary OrvexView::informationStructure(const std::optional<std::string>& title,
                                                  const std::optional<std::string>& description,
                                                  const std::optional<double>& systemTime,
                                                  const std::optional<std::string>& link,
                                                  std::optional<Value::Array> articles) {
    return Value::Dictionary{{"Title", optionalText(title)},
                             {"Description", optionalText(description)},
                             {"SystemTime", optionalDate(systemTime)},
                             {"Link", optionalText(link)},
                             {"Articles", articles ? Value(std::move(*articles)) : Value()}};
}

void OrvexView::setQuartzCompositionJSONValue(const Value::Dictionary& info, const std::string& key) {
    if (isTornDown()) return;
    std::shared_ptr<foundation::NSError> error;
    auto text = foundation::NSJSONSerialization::stringWithJSONObject(Value(info), 0, &error);
    if (!text) return;
    auto view = self();
    dispatch::dispatch_async(dispatch::dispatch_get_main_queue(),
                             [view, text = std::move(*text), key]() mutable {
                                 view->setQuartzCompositionValue(Value(std::move(text)), key);
                             });
}

void OrvexView::setQuartzCompositionValue(const Value& value, const std::string& key) {
    if (!publishes(publishedInputKeys(viewQuartzComposition_), key)) return;
    viewQuartzComposition_->setValue(value, key);
}
