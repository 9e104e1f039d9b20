/*
 * Builds URL objects from paths or from URL text, takes them apart again, and counts
 * security-scoped accesses. Both factories store the path percent-encoded; path() decodes it on
 * each call, and the name, extension and access methods work from that decoded form. A path is
 * escaped while a URL text is only checked, so a text with a raw space is refused but a path with
 * one is accepted. Accesses are counted twice, per URL and for the whole process, and the two
 * counts must change together.
 */
#include "foundation/NSURL.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <charconv>
#include <climits>
#include <cstring>
#include <filesystem>

#include "foundation/ASCII.h"

namespace foundation {

namespace {

// Sum of the open accesses of all URLs; it is changed only next to a change of some URL's
// accessCount_.
std::atomic<int> openAccessCount{0};

bool isAlphaNumeric(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
bool isUnreserved(unsigned char c) {
    return isAlphaNumeric(c) || std::strchr("-._~", c);
}
bool isSubDelimiter(unsigned char c) {
    return c && std::strchr("!$&'()*+,;=", c);
}

// Path characters of RFC 3986 stay; everything else is escaped.
std::string percentEncodePath(const std::string& path) {
    // "%" is not among the kept characters, so it becomes "%25" and percentDecode() gives back the
    // original path. A space, byte 0x20, becomes hex[2] and hex[0], "%20". The loop variable is
    // unsigned so that bytes above 127 index the table correctly.
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (isUnreserved(c) || isSubDelimiter(c) || c == '/' || c == ':' || c == '@') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

bool hasOnlyURLCharacters(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '%') {
            // Both digits must lie inside the text: "%4" has size 2, so 0 + 2 >= 2 refuses it.
            if (i + 2 >= text.size() || !isASCIIHexDigit(text[i + 1]) || !isASCIIHexDigit(text[i + 2]))
                return false;
            i += 2;
            continue;
        }
        if (!isUnreserved(c) && !isSubDelimiter(c) && !std::strchr(":/?#[]@", c)) return false;
    }
    return true;
}

// The length of a leading "scheme:", 0 when there is none.
std::size_t schemeLength(const std::string& text) {
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return 0;
    for (std::size_t i = 1; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == ':') return i;
        if (!isAlphaNumeric(c) && c != '+' && c != '-' && c != '.') return 0;
    }
    return 0;
}

}  // namespace

std::string percentDecode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // For "%41" this gives 4 * 16 + 1 = 65, "A". Output is not scanned again, so "%2541"
        // becomes "%41" and is not decoded twice.
        if (c == '%' && i + 2 < text.size() && isASCIIHexDigit(text[i + 1]) && isASCIIHexDigit(text[i + 2])) {
            out += static_cast<char>(asciiHexValue(text[i + 1]) * 16 + asciiHexValue(text[i + 2]));
            i += 2;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::shared_ptr<NSURL> NSURL::fileURLWithPath(const std::string& path) {
    std::string absolute = path;
    // Only the front is completed; "." and ".." parts stay as given. An empty path yields the
    // working folder itself.
    if (absolute.empty() || absolute[0] != '/') {
        std::error_code ec;
        std::string cwd = std::filesystem::current_path(ec).string();
        if (cwd.empty() || cwd.back() != '/') cwd += '/';
        absolute = cwd + absolute;
    }
    struct stat info {};
    // stat() follows links, so a link to a folder also gets the slash. A path that does not exist
    // is accepted and stays without one.
    if (absolute.back() != '/' && absolute.find('\0') == std::string::npos &&
        ::stat(absolute.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        absolute += '/';
    }
    auto url = std::shared_ptr<NSURL>(new NSURL());
    url->scheme_ = "file";
    url->encodedPath_ = percentEncodePath(absolute);
    url->string_ = "file://" + url->encodedPath_;
    return url;
}

std::shared_ptr<NSURL> NSURL::URLWithString(const std::string& text) {
    if (text.empty() || !hasOnlyURLCharacters(text)) return nullptr;
    auto url = std::shared_ptr<NSURL>(new NSURL());
    url->string_ = text;
    std::string rest = text;
    if (std::size_t length = schemeLength(text)) {
        url->scheme_ = text.substr(0, length);
        rest = text.substr(length + 1);
    }
    if (auto hash = rest.find('#'); hash != std::string::npos) {
        url->fragment_ = rest.substr(hash + 1);
        rest.resize(hash);
    }
    if (auto question = rest.find('?'); question != std::string::npos) {
        url->query_ = rest.substr(question + 1);
        rest.resize(question);
    }
    if (rest.rfind("//", 0) == 0) {
        std::size_t end = rest.find('/', 2);
        std::string authority = rest.substr(2, end == std::string::npos ? std::string::npos : end - 2);
        rest = end == std::string::npos ? "" : rest.substr(end);
        // User information is dropped from the parsed parts but stays in absoluteString().
        if (auto at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
        std::string host = authority;
        std::string port;
        // A bracketed address has colons of its own, so the port is looked for only after "]":
        // "[::1]:80" gives host "::1" and port 80.
        if (!authority.empty() && authority[0] == '[') {
            std::size_t close = authority.find(']');
            if (close == std::string::npos) return nullptr;
            host = authority.substr(1, close - 1);
            std::string after = authority.substr(close + 1);
            if (!after.empty()) {
                if (after[0] != ':') return nullptr;
                port = after.substr(1);
            }
        } else if (auto colon = authority.rfind(':'); colon != std::string::npos) {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
        }
        // An empty port, as in "h:", leaves port_ unset and is no error. from_chars() must consume
        // the whole text, so "80a" fails, as does a number too large for int; it accepts a minus
        // sign, hence the test for negatives.
        if (!port.empty()) {
            int number = 0;
            auto [end2, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
            if (ec != std::errc() || end2 != port.data() + port.size() || number < 0) return nullptr;
            url->port_ = number;
        }
        url->host_ = host;
    }
    url->encodedPath_ = rest;
    return url;
}

// Schemes compare without regard to case, so "FILE:" counts; the size test avoids building a
// string for others.
bool NSURL::isFileURL() const {
    if (!scheme_ || scheme_->size() != 4) return false;
    std::string lower;
    for (char c : *scheme_) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == "file";
}

// The result may hold a NUL when the URL text contained "%00", so callers must test for one before
// passing c_str() to the system.
std::string NSURL::path() const {
    std::string decoded = percentDecode(encodedPath_);
    while (decoded.size() > 1 && decoded.back() == '/') decoded.pop_back();
    return decoded;
}

std::string NSURL::lastPathComponent() const {
    std::string p = path();
    if (p.empty() || p == "/") return p;
    // Without any slash rfind() gives npos, and npos + 1 wraps to 0, which returns the whole path.
    return p.substr(p.rfind('/') + 1);
}

std::string NSURL::pathExtension() const {
    std::string name = lastPathComponent();
    std::size_t dot = name.rfind('.');
    // "a.tar.gz" gives "gz", while ".profile" gives nothing because its only dot is at index 0.
    if (dot == std::string::npos || dot == 0 || name == "/") return "";
    return name.substr(dot + 1);
}

std::optional<std::string> NSURL::host() const {
    if (!host_ || host_->empty()) return std::nullopt;
    return percentDecode(*host_);
}

bool NSURL::startAccessingSecurityScopedResource() {
    if (!isFileURL()) return false;
    std::string p = path();
    if (p.find('\0') != std::string::npos || ::access(p.c_str(), R_OK) != 0) return false;
    accessCount_.fetch_add(1);
    openAccessCount.fetch_add(1);
    return true;
}

void NSURL::stopAccessingSecurityScopedResource() {
    // The loop keeps the count from falling below zero when several threads stop at once. A failed
    // exchange reloads `count`, and the process total drops only after this URL's count really
    // did.
    int count = accessCount_.load();
    while (count > 0) {
        if (accessCount_.compare_exchange_weak(count, count - 1)) {
            openAccessCount.fetch_sub(1);
            return;
        }
    }
}

int NSURL::openSecurityScopedAccessCount() {
    return openAccessCount.load();
}

}  // namespace foundation
