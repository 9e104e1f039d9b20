/*
 * Streams a JSON text through SAX callbacks that hold on to two strings and a nesting depth, so no
 * document tree is built. Each callback returns whether parsing should go on, and a false ends the
 * parse. The reader then judges what the scanner gathered: nesting first, syntax next, and last
 * whether the top level is an object with a fitting version.
 */
#include "feedkit/JSONFeedReader.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace feedkit {

namespace {

constexpr int kMaximumNesting = 256;
constexpr std::string_view kVersionPrefix = "https://jsonfeed.org/version/";

// Walks the document once, keeping only the top-level "version" and "title" texts.
class TopLevelScanner : public nlohmann::json_sax<nlohmann::json> {
public:
    std::optional<std::string> version, title;
    bool topLevelIsObject = false;
    bool tooDeep = false;
    std::string error;

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool binary(binary_t&) override { return value(); }
    bool string(string_t& text) override {
        // Depth 1 is the inside of the outermost container, so a "version" in a nested object is
        // ignored. Of repeated top-level strings the last one wins; a value of another type leaves
        // the earlier text standing.
        if (depth_ == 1 && key_ == "version") version = text;
        if (depth_ == 1 && key_ == "title") title = text;
        return value();
    }
    bool start_object(std::size_t) override {
        if (depth_ == 0) topLevelIsObject = true;
        return enter();
    }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override { return enter(); }
    bool end_array() override { return leave(); }
    bool key(string_t& name) override {
        // A top-level array reports no keys, so key_ stays empty there and its strings match
        // nothing.
        if (depth_ == 1) key_ = name;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        error = e.what();
        return false;
    }

private:
    bool value() {
        if (depth_ == 1) key_.clear();
        return true;
    }
    bool enter() {
        if (depth_ == 1) key_.clear();
        // The depth is raised before the test: the 256th open container passes, the 257th stops
        // the parse.
        if (++depth_ > kMaximumNesting) {
            tooDeep = true;
            return false;
        }
        return true;
    }
    bool leave() {
        --depth_;
        return true;
    }
    int depth_ = 0;
    std::string key_;
};

}  // namespace

FeedParser::Result JSONFeedReader::read(std::string_view document) {
    TopLevelScanner scanner;
    bool complete = nlohmann::json::sax_parse(document.begin(), document.end(), &scanner,
                                              nlohmann::json::input_format_t::json, true, false);
    // Must come before the completeness test: stopping for depth also makes sax_parse return
    // false, but leaves the error text empty.
    if (scanner.tooDeep)
        return ParserError(
            ParserError::Code::UnsafeDocument,
            "the JSON document nests deeper than " + std::to_string(kMaximumNesting) + " levels");
    if (!complete) return ParserError(ParserError::Code::MalformedDocument, scanner.error);
    // Whatever follows the prefix is accepted, so later versions pass too. A missing title is no
    // error.
    if (!scanner.topLevelIsObject || !scanner.version || !scanner.version->starts_with(kVersionPrefix))
        return ParserError(ParserError::Code::FeedNotFound, "the JSON document is no JSON Feed");
    return JSONFeed{*scanner.version, scanner.title};
}

}  // namespace feedkit
