#include "feedkit/FeedParser.h"

#include <string>

#include "feedkit/FeedXMLReader.h"
#include "feedkit/JSONFeedReader.h"

namespace feedkit {

namespace {

// JSON documents start with "{" once a UTF-8 byte-order mark and white space are passed.
bool looksLikeJSON(const std::uint8_t* data, std::size_t size) {
    std::size_t i = 0;
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) i = 3;
    while (i < size && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n')) ++i;
    return i < size && data[i] == '{';
}

}  // namespace

FeedParser::Result FeedParser::parse(const std::uint8_t* data, std::size_t size) {
    if (size > kMaximumDocumentSize)
        return ParserError(ParserError::Code::DocumentTooLarge,
                           "the document has " + std::to_string(size) + " bytes, more than the " +
                               std::to_string(kMaximumDocumentSize) + " a feed may have");
    if (size == 0) return ParserError(ParserError::Code::FeedNotFound, "the document is empty");
    if (looksLikeJSON(data, size))
        return JSONFeedReader::read(std::string_view(reinterpret_cast<const char*>(data), size));
    return FeedXMLReader::read(data, size);
}

}  // namespace feedkit
