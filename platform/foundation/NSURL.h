#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "foundation/NSError.h"
#include "foundation/NSObject.h"
#include "foundation/Value.h"

namespace foundation {

enum NSURLBookmarkCreationOptions : unsigned long {
    NSURLBookmarkCreationWithSecurityScope = 1 << 11,
    NSURLBookmarkCreationSecurityScopeAllowOnlyReadAccess = 1 << 12
};
enum NSURLBookmarkResolutionOptions : unsigned long {
    NSURLBookmarkResolutionWithSecurityScope = 1 << 10,
    NSURLBookmarkResolutionWithoutUI = 1 << 8
};

// A URL: a file URL made from a path, or a URL text of RFC 3986 characters. File URLs carry
// bookmarks (the file's path and identity) and count their security-scoped accesses.
class NSURL : public NSObject {
  public:
    // An absolute file URL; a relative path is made absolute against the working folder, and an
    // existing folder's URL ends in "/".
    static std::shared_ptr<NSURL> fileURLWithPath(const std::string& path);
    // nullptr when the text is empty, holds a character outside RFC 3986 or a bad escape, or has a
    // port that is no number.
    static std::shared_ptr<NSURL> URLWithString(const std::string& text);

    bool isFileURL() const;
    std::string absoluteString() const { return string_; }  // "file:///path/with%20escapes" for files
    std::string path() const;  // percent-decoded, without a trailing "/" (except for "/")
    std::string lastPathComponent() const;
    std::string pathExtension() const;  // "" when none, also for names that only start with a dot
    std::optional<std::string> scheme() const { return scheme_; }
    std::optional<std::string> host() const;                     // decoded; nullopt when empty
    std::optional<std::string> query() const { return query_; }  // as written
    std::optional<int> port() const { return port_; }
    std::string description() const override { return absoluteString(); }

    // Bookmarks: a small property list naming the path and the file's device and inode (and the
    // options). The data value, or nil with an error when this is no existing file.
    Value bookmarkDataWithOptions(unsigned long options, std::shared_ptr<NSError>* error) const;
    // Finds the file at its stored path when its identity matches there; otherwise searches, within a
    // bounded number of entries and without following symbolic links, the stored folder's tree and
    // then its parents' trees up to the home folder (never above it) for the same identity: a moved
    // file, reported by isStale. `relativeTo` is not used: bookmarks carry absolute paths.
    static std::shared_ptr<NSURL> URLByResolvingBookmarkData(const Value& data, unsigned long options,
                                                             const std::shared_ptr<NSURL>& relativeTo,
                                                             bool* isStale, std::shared_ptr<NSError>* error);
    // How many directory entries a resolution may look at in its search.
    static constexpr int bookmarkSearchEntryLimit = 20000;

    // The item an alias file points to. Linux has no alias files: symbolic links stand for them and are
    // followed to the end (the path made canonical); any other existing item resolves to itself. Nil
    // with an error when the item or the end of its links does not exist. The options are not used.
    static std::shared_ptr<NSURL> URLByResolvingAliasFileAtURL(const NSURL& url, unsigned long options,
                                                               std::shared_ptr<NSError>* error);

    // True, and counted, when the URL names a file this process can read. As the platform is lenient
    // here, URLs that were not resolved from a security-scoped bookmark are treated the same.
    bool startAccessingSecurityScopedResource();
    // Counted; does nothing when no access is open on this URL.
    void stopAccessingSecurityScopedResource();
    int securityScopedAccessCount() const { return accessCount_.load(); }
    static int openSecurityScopedAccessCount();  // process-wide total, for tests
    // Whether this URL came from resolving a security-scoped bookmark with the security-scope option.
    bool isSecurityScoped() const { return securityScoped_; }

  private:
    NSURL() = default;

    std::string string_;
    std::optional<std::string> scheme_, host_, query_, fragment_;
    std::optional<int> port_;
    std::string encodedPath_;
    bool securityScoped_ = false;
    std::atomic<int> accessCount_{0};
};

// Each "%" and two hex digits becomes its byte; anything else stays as written.
std::string percentDecode(const std::string& text);

}  // namespace foundation
