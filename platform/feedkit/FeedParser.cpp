/*
 * Fetches a feed document and turns it into one of the feed kinds or an error value. parseAsync()
 * refuses unsuitable addresses, starts the fetch and moves each outcome to the caller's queue,
 * where a fetched document goes through parse(). parse() also works alone on bytes in memory: it
 * checks the size, then picks the JSON or XML reader from the first significant byte.
 */
#include "feedkit/FeedParser.h"

#include <cctype>
#include <string>

#include "dispatch/DispatchQueue.h"
#include "feedkit/FeedXMLReader.h"
#include "feedkit/JSONFeedReader.h"
#include "foundation/NSHTTPURLResponse.h"
#include "foundation/NSURL.h"
#include "foundation/NSURLSession.h"

namespace feedkit {

namespace {

// JSON documents start with "{" once a UTF-8 byte-order mark and white space are passed.
bool looksLikeJSON(const std::uint8_t* data, std::size_t size) {
    std::size_t i = 0;
    // The bytes EF BB BF 0A 7B count as JSON, while a top-level array, or nothing but white space,
    // goes to the XML reader.
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) i = 3;
    while (i < size && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n')) ++i;
    return i < size && data[i] == '{';
}

bool isFetchable(const std::shared_ptr<foundation::NSURL>& url) {
    if (!url || !url->scheme()) return false;
    std::string scheme = *url->scheme();
    // std::tolower needs a value in the unsigned char range, so a possibly negative char is cast
    // first. "HTTPS" passes as "https".
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme == "http" || scheme == "https";
}

}  // namespace

foundation::NSURLSessionConfiguration FeedParser::fetchConfiguration() {
    foundation::NSURLSessionConfiguration configuration;
    configuration.timeoutIntervalForConnection = 10.0;
    configuration.timeoutIntervalForResource = 30.0;
    configuration.maximumRedirects = 5;
    configuration.maximumBodyBytes = kMaximumDocumentSize;
    return configuration;
}

FeedParser::FeedParser(std::shared_ptr<foundation::NSURL> url,
                       foundation::NSURLSessionConfiguration configuration)
    : url_(std::move(url)), configuration_(configuration) {}

void FeedParser::parseAsync(dispatch::DispatchQueue& queue, std::function<void(Result)> result) const {
    dispatch::DispatchQueue* target = &queue;
    if (!isFetchable(url_)) {
        std::string address = url_ ? url_->absoluteString() : "(null)";
        // The refusal goes through the queue as well, so callers receive failures and feeds the
        // same way.
        dispatch::dispatch_async(*target, [result, address] {
            result(ParserError(ParserError::Code::UnsupportedURL,
                               "only http and https feeds are fetched: " + address));
        });
        return;
    }
    auto session = foundation::NSURLSession::sessionWithConfiguration(configuration_);
    // The handler does not capture this: it needs only the queue pointer, the callback and the
    // static parse(), so the FeedParser may be destroyed during the fetch.
    auto task = session->dataTaskWithURL(
        url_->absoluteString(), [target, result](std::optional<foundation::Value::Bytes> data,
                                                 std::shared_ptr<foundation::NSHTTPURLResponse> response,
                                                 std::shared_ptr<foundation::NSError> error) {
            // On the loader's callback thread: only hand over; the parse belongs to the caller's queue.
            if (error || !data) {
                std::string reason = error ? error->localizedDescription() : "no document arrived";
                dispatch::dispatch_async(*target, [result, reason] {
                    result(ParserError(ParserError::Code::FetchFailed, reason));
                });
                return;
            }
            // Without a response object the status counts as 200, so data that arrived is still
            // parsed.
            const long status = response ? response->statusCode() : 200;
            if (status < 200 || status > 299) {
                dispatch::dispatch_async(*target, [result, status] {
                    result(ParserError(ParserError::Code::FetchFailed,
                                       "the server answered with status " + std::to_string(status)));
                });
                return;
            }
            // The bytes sit behind a shared pointer because the queued block is a std::function,
            // which may be copied; a copy then shares the buffer instead of duplicating the
            // document.
            auto document = std::make_shared<const foundation::Value::Bytes>(std::move(*data));
            std::string contentType =
                response ? response->valueForHTTPHeaderField("Content-Type").value_or("") : std::string();
            dispatch::dispatch_async(*target, [result, document, contentType]() mutable {
                Result parsed = parse(document->data(), document->size(), contentType);
                document.reset();  // gone before the result is handled
                result(std::move(parsed));
            });
        });
    task->resume();
}

FeedParser::Result FeedParser::parse(const std::uint8_t* data, std::size_t size,
                                     std::string_view contentType) {
    // Checked here too, because direct callers bypass the fetch and a custom configuration may
    // allow more. Exactly 16777216 bytes still pass.
    if (size > kMaximumDocumentSize)
        return ParserError(ParserError::Code::DocumentTooLarge,
                           "the document has " + std::to_string(size) + " bytes, more than the " +
                               std::to_string(kMaximumDocumentSize) + " a feed may have");
    if (size == 0) return ParserError(ParserError::Code::FeedNotFound, "the document is empty");
    if (looksLikeJSON(data, size))
        return JSONFeedReader::read(std::string_view(reinterpret_cast<const char*>(data), size));
    // The content type reaches this reader alone; the JSON reader gets just the bytes, any
    // byte-order mark included.
    return FeedXMLReader::read(data, size, contentType);
}

}  // namespace feedkit
