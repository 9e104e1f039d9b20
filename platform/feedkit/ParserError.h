#pragma once

#include <string>

namespace feedkit {

// Why a feed could not be had.
class ParserError {
public:
    enum class Code {
        FeedNotFound,       // a well-formed document that is no RSS, Atom or JSON Feed
        MalformedDocument,  // not well-formed XML or JSON
        UnsafeDocument,     // declares entities or nests deeper than a feed needs
        DocumentTooLarge,
        UnsupportedURL,  // not an http or https address
        FetchFailed,     // the transport failed or the server answered with an error status
    };

    ParserError(Code code, std::string reason) : code_(code), reason_(std::move(reason)) {}
    Code code() const { return code_; }
    const std::string& reason() const { return reason_; }
    // The error as the platform prints it: `malformedDocument(reason: "line 3: ...")`.
    std::string description() const;

private:
    Code code_;
    std::string reason_;
};

}  // namespace feedkit
