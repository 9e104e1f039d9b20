/*
 * Builds the signed addresses the view requests from the companion, and the session that loads
 * them. The short form of address() gathers a fresh UUID, the main run loop's time, the keys and
 * the port, then hands them to the long form, which has signedQuery() sign the text and
 * percent-encodes the result. Keys and session are made on first use and kept for the life of the
 * process, while the port is read from the environment on each call.
 */
#include "View/VistrelQuery.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>

#include "Kq/Classes/Categories/NSString+Kq.h"
#include "Kq/Classes/KqDate.h"
#include "foundation/Base64.h"
#include "foundation/NSBundle.h"
#include "foundation/NSCharacterSet.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSURLSession.h"
#include "foundation/NSUUID.h"
#include "foundation/SystemLog.h"

namespace {

// Base64 of the MD5 digest of the text's UTF-8 bytes: 24 characters ending in "==".
std::string signature(const std::string& text) {
    return foundation::Base64::encode(kq::hashMD5Data(text));
}

// Only the key's name is ever logged, never its value.
std::string configuredKey(const std::shared_ptr<foundation::NSBundle>& bundle, const char* infoKey,
                          const std::string& builtIn) {
    foundation::Value value = bundle ? bundle->objectForInfoDictionaryKey(infoKey) : foundation::Value();
    // A missing entry is the normal case and falls back without a log line; only an entry that is
    // present but empty or not a text is reported.
    if (value.isNil()) return builtIn;
    const std::string* text = value.stringPtr();
    if (text && !text->empty()) return *text;
    foundation::NSLog(text ? "%@ is empty; the built-in signing key stays in use"
                           : "%@ is not a text; the built-in signing key stays in use",
                      {infoKey});
    return builtIn;
}

}  // namespace

// Never destroyed: a query may still be built on a global queue while the process exits.
const VistrelQuery::SigningKeys& VistrelQuery::builtInSigningKeys() {
    static const SigningKeys* keys = new SigningKeys{
        "Vq7#Lm2!Rx9@Tz4$Kp8%Wn3^Hb6&Jc1",
        "Fy5-Qd0*Ge8+Ua3=Nk6?Zs1~Oc4|Xw7:Mr2;Bt9<Ih5>P\nl0,Yv3.Ej8[Sa6]Dn1{Cu4}Rf7(Hk2)Wm9@Lq5!Tz0_Ag"};
    return *keys;
}

const VistrelQuery::SigningKeys& VistrelQuery::signingKeys() {
    // The bundle is read on the first call only, so a changed Info.plist value takes effect in the
    // next process.
    static const SigningKeys* keys =
        new SigningKeys(configuredSigningKeys(foundation::NSBundle::bundleForClass("OrvexView")));
    return *keys;
}

VistrelQuery::SigningKeys VistrelQuery::configuredSigningKeys(
    const std::shared_ptr<foundation::NSBundle>& bundle) {
    return SigningKeys{configuredKey(bundle, kShortSigningKeyInfoKey, builtInSigningKeys().shortKey),
                       configuredKey(bundle, kLongSigningKeyInfoKey, builtInSigningKeys().longKey)};
}

std::shared_ptr<foundation::NSURLSession> VistrelQuery::session() {
    // Never destroyed: a query may still start on a global queue while the process exits.
    static const auto* session = new std::shared_ptr<foundation::NSURLSession>([] {
        auto configuration = foundation::NSURLSession::sharedSession()->configuration();
        configuration.maximumBodyBytes = kMaximumReplyBytes;
        // A shorter connection timeout of the shared session is kept; the limit for the whole
        // reply is set outright.
        configuration.timeoutIntervalForConnection =
            std::min(configuration.timeoutIntervalForConnection, kReplyTimeoutSeconds);
        configuration.timeoutIntervalForResource = kReplyTimeoutSeconds;
        return foundation::NSURLSession::sessionWithConfiguration(configuration);
    }());
    return *session;
}

int VistrelQuery::port() {
    const char* text = std::getenv("ORVEX_COMPANION_PORT");
    if (!text || !*text) return kDefaultPort;
    int value = 0;
    const char* end = text + std::char_traits<char>::length(text);
    auto [next, ec] = std::from_chars(text, end, value);
    // The whole text must be a number: "9802x" stops before the end, "70000" parses but is out of
    // range, and a value too big for int sets ec. Each of them ends at the default port.
    if (ec == std::errc() && next == end && value >= 1 && value <= 65535) return value;
    static std::atomic<bool> told{false};
    // exchange returns the previous value, so one caller logs even when several threads get here
    // together.
    if (!told.exchange(true)) {
        foundation::NSLog("ORVEX_COMPANION_PORT %@ is not a port number; using %@",
                          {text, std::to_string(kDefaultPort)});
    }
    return kDefaultPort;
}

std::string VistrelQuery::timeStamp(double date) {
    return kq::universalDatetimeFormatted(date, kTimeStampPattern);
}

std::string VistrelQuery::signedQuery(const std::string& identifier, const std::string& timeStamp,
                                      const SigningKeys& keys) {
    // Two rounds: the 24-character signature of identifier and short key gets the long key
    // appended and is signed again. The companion has to repeat the same order to get the same
    // text.
    const std::string clientSignature = signature(signature(identifier + keys.shortKey) + keys.longKey);
    // The order of the fields is part of what is signed, so moving one changes the value of "&h=".
    const std::string query = "&s=" + clientSignature + "&id=" + identifier + "&d=" + timeStamp;
    // The query signature covers the text before percent-encoding: the time stamp's space as a space.
    return query + "&h=" + signature(query + keys.shortKey);
}

std::string VistrelQuery::address(const std::string& screen, bool requestData, const std::string& identifier,
                                  const std::string& timeStamp, const SigningKeys& keys, int port) {
    auto encoded = foundation::stringByAddingPercentEncodingWithAllowedCharacters(
        signedQuery(identifier, timeStamp, keys), foundation::NSCharacterSet::URLQueryAllowedCharacterSet());
    // The encoded part starts with "&" and so continues the query after the screen value:
    // "/music/ChangeID?screen=3&s=...". The screen is neither encoded nor signed here, so callers
    // pass it ready for a URL. If encoding yields nothing, the address ends after the screen.
    return std::string("http://") + kHost + ":" + std::to_string(port) +
           (requestData ? "/music/Data?screen=" : "/music/ChangeID?screen=") + screen + encoded.value_or("");
}

std::string VistrelQuery::address(const std::string& screen, bool requestData) {
    const std::string identifier = foundation::NSUUID::UUID()->UUIDString();
    const double now = foundation::NSRunLoop::mainRunLoop().clock()->date();
    return address(screen, requestData, identifier, timeStamp(now), signingKeys(), port());
}
