#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <variant>

#include "feedkit/AtomFeed.h"
#include "feedkit/JSONFeed.h"
#include "feedkit/ParserError.h"
#include "feedkit/RSSFeed.h"
#include "foundation/NSURLSessionConfiguration.h"

namespace dispatch {
class DispatchQueue;
}
namespace foundation {
class NSURL;
}

namespace feedkit {

// Reads a news feed: an RSS or Atom document (libxml2, never loading anything from outside the
// document and refusing entity declarations) or a JSON Feed document.
class FeedParser {
public:
    // Exactly one of the three feed kinds, or why there is none.
    using Result = std::variant<RSSFeed, AtomFeed, JSONFeed, ParserError>;

    // Larger documents are refused unread: no news feed comes near it.
    static constexpr std::size_t kMaximumDocumentSize = 16 * 1024 * 1024;

    // `contentType` is the HTTP Content-Type the document came with, if any: its charset names the
    // encoding of a document without a byte-order mark.
    static Result parse(const std::uint8_t* data, std::size_t size, std::string_view contentType = {});
    static Result parse(std::string_view document, std::string_view contentType = {}) {
        return parse(reinterpret_cast<const std::uint8_t*>(document.data()), document.size(), contentType);
    }

    // The bounds of a fetch: 10 s to connect, 30 s in all, at most 5 redirects (http and https
    // only), and no body larger than kMaximumDocumentSize.
    static foundation::NSURLSessionConfiguration fetchConfiguration();

    explicit FeedParser(std::shared_ptr<foundation::NSURL> url,
                        foundation::NSURLSessionConfiguration configuration = fetchConfiguration());

    // Fetches the document (only http and https addresses are fetched; an error status or a transport
    // failure is an error) and parses it on `queue`, then calls `result` there, once. The queue must
    // outlive the fetch (the main and global queues live as long as the process).
    void parseAsync(dispatch::DispatchQueue& queue, std::function<void(Result)> result) const;

private:
    std::shared_ptr<foundation::NSURL> url_;
    foundation::NSURLSessionConfiguration configuration_;
};

}  // namespace feedkit
