#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace foundation {
class NSBundle;
class NSURLSession;
}  // namespace foundation

// The one request the view sends to the companion application, in its two forms: the change query
// ("/music/ChangeID") and the data query ("/music/Data"). Each carries a signed query: a new request
// identifier, the time of the request, and two signatures, Base64 texts of MD5 digests that mix in two
// signing keys the companion also knows.
class VistrelQuery {
public:
    struct SigningKeys {
        std::string shortKey;  // 31 printable ASCII characters
        std::string longKey;   // 91 printable ASCII characters with one line feed among them
    };

    static constexpr int kDefaultPort = 9802;
    static constexpr const char* kHost = "localhost";
    static constexpr const char* kTimeStampPattern = "y-MM-dd HH.mm.ss.SSS";
    // A reply with a large artwork is under a megabyte; nothing the companion sends may cost more.
    static constexpr std::size_t kMaximumReplyBytes = std::size_t{16} << 20;
    // The companion runs on this machine and is asked twice a second: a reply that has not come whole
    // within seconds is not coming, and waiting the shared session's minute would freeze the track.
    static constexpr double kReplyTimeoutSeconds = 5.0;
    // Info.plist keys that override the built-in signing keys; their values are never logged.
    static constexpr const char* kShortSigningKeyInfoKey = "OrvexCompanionShortSigningKey";
    static constexpr const char* kLongSigningKeyInfoKey = "OrvexCompanionLongSigningKey";

    static const SigningKeys& builtInSigningKeys();
    // The plug-in's Info.plist values where they are texts, else the built-in keys; read once.
    static const SigningKeys& signingKeys();
    // What signingKeys() reads from a bundle: its non-empty texts, else the built-in keys (with a log
    // line that names the key, never its value).
    static SigningKeys configuredSigningKeys(const std::shared_ptr<foundation::NSBundle>& bundle);
    // The URL loader for the queries: the shared one's bounds, with replies capped at kMaximumReplyBytes
    // and given kReplyTimeoutSeconds.
    static std::shared_ptr<foundation::NSURLSession> session();
    // 9802, or the ORVEX_COMPANION_PORT environment variable when it holds a port number.
    static int port();

    // The address of one request with a new identifier, the current time, the configured keys and port.
    static std::string address(const std::string& screen, bool requestData);
    // The address for the given identifier and time stamp: "http://localhost:<port>", the path ending in
    // "?screen=", the screen value as given, and the percent-encoded signed query.
    static std::string address(const std::string& screen, bool requestData, const std::string& identifier,
                               const std::string& timeStamp, const SigningKeys& keys, int port);
    // "&s=", the client signature, "&id=", "&d=" and "&h=", the query signature, before percent-encoding.
    static std::string signedQuery(const std::string& identifier, const std::string& timeStamp,
                                   const SigningKeys& keys);
    // The time of a request (seconds since the reference date) as the query writes it, in UTC.
    static std::string timeStamp(double date);
};
